#!/usr/bin/env bash
# Rewrites the tree in its style: clang-format over the C and C++ sources,
# Prettier over the page, the tests, the benchmarks and the tools.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/style-files.sh"
source "$root/scripts/node-env.sh"
bash "$root/scripts/setup.sh"
cd "$root"
native_sources | xargs -0 -r clang-format -i
# A second pass settles the few chains that Prettier lays out differently
# once it reads its own output.
npx prettier --write --log-level warn "$page_sources"
npx prettier --write --log-level warn "$page_sources"
