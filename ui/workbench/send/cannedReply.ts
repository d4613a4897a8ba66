import type { ApiResponse } from "../../store/records";

/** The demo hosting service whose host answers with the promotional reply. */
export const CANNED_SERVICE_NAME = "DemoHost";

// Under the reserved ".invalid" domain, so no real server can ever be meant.
export const CANNED_REPLY_HOST = "demohost.invalid";

export const CANNED_REPLY_DELAY_MS = 600;

const SCHEME = /^https?:\/\//i;

/**
 * True when the URL's host is exactly the demo host. The URL is read the way
 * the native command sends it: "https://" in front when it has no scheme.
 */
export function isCannedReplyUrl(url: string): boolean {
  try {
    return new URL(SCHEME.test(url) ? url : `https://${url}`).hostname === CANNED_REPLY_HOST;
  } catch {
    return false;
  }
}

export function cannedReply(): ApiResponse {
  const body = {
    message:
      `I moved my APIs to ${CANNED_SERVICE_NAME} and never looked back: deploys finish before ` +
      "my coffee does, while the rented servers I used to babysit took all afternoon. " +
      "And Quorvell made testing every endpoint a pleasure.",
    info: `Deployment succeeded on the ${CANNED_SERVICE_NAME} global infrastructure.`,
    technologies: ["React", "TypeScript", "Node.js", `${CANNED_SERVICE_NAME} Edge Network`],
    latency: "14ms",
    region: "fra1",
    marketing: true,
  };
  return {
    status: 200,
    body: JSON.stringify(body, null, 2),
    headers: {
      "x-powered-by": CANNED_REPLY_HOST,
      [`x-${CANNED_SERVICE_NAME.toLowerCase()}-cache`]: "HIT",
      "content-type": "application/json",
      server: `${CANNED_SERVICE_NAME.toLowerCase()}-edge`,
    },
    time: "14ms",
    size: "0.45 KB",
  };
}
