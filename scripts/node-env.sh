# Sourced by the scripts that run Node.js or the page's tools. The tools need
# a Node.js that package.json's "engines" accepts; when the system's is older,
# setup.sh installs the release pinned in tools/node, and from then on that
# one, with its npm, comes first on PATH (the build finds it first too).
node_tool_bin="$root/tools/node/node_modules/.bin"
case ":$PATH:" in
  *":$node_tool_bin:"*) ;;
  *) export PATH="$node_tool_bin:$PATH" ;;
esac

# Whether the Node.js at $1 is one that package.json's "engines" accepts.
node_accepted() {
  local version major minor
  version="$("$1" --version 2>/dev/null)" || return 1
  version="${version#v}"
  major="${version%%.*}"
  minor="${version#*.}"
  minor="${minor%%.*}"
  [[ $major =~ ^[0-9]+$ && $minor =~ ^[0-9]+$ ]] || return 1
  ((major >= 24 || (major == 22 && minor >= 13) || (major == 20 && minor >= 19)))
}
