import { Component, type ErrorInfo, type ReactNode } from "react";
import { errorText } from "../store/errorText";
import { LoadFailure } from "./LoadFailure";

export interface ViewBoundaryProps {
  // The view, as the sentence's subject: "The response".
  what: string;
  children: ReactNode;
  // Ways out beside "Try again", given the way to draw the view again.
  ways?: (retry: () => void) => ReactNode;
  // The view is drawn again by itself once this changes (another tab, say).
  resetKey?: unknown;
  // The box the failure stands in, in the view's place.
  className?: string;
}

interface State {
  reason: string | null;
  resetKey: unknown;
}

// A view that throws while drawing would otherwise take the whole page down
// with it, leaving an empty window. In its place this says what failed, and
// the rest of the window goes on working.
export class ViewBoundary extends Component<ViewBoundaryProps, State> {
  state: State = { reason: null, resetKey: this.props.resetKey };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { reason: errorText(error) };
  }

  static getDerivedStateFromProps(props: ViewBoundaryProps, state: State): Partial<State> | null {
    if (Object.is(props.resetKey, state.resetKey)) return null;
    return { reason: null, resetKey: props.resetKey };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(`${this.props.what} could not be shown:`, error, info.componentStack);
  }

  private retry = () => this.setState({ reason: null });

  render(): ReactNode {
    if (this.state.reason === null) return this.props.children;
    return (
      <div className={this.props.className ?? "flex min-h-0 flex-1 flex-col"}>
        <LoadFailure
          what={this.props.what}
          outcome="could not be shown"
          reason={this.state.reason}
          onRetry={this.retry}
        >
          {this.props.ways?.(this.retry)}
        </LoadFailure>
      </div>
    );
  }
}
