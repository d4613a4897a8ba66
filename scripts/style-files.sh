# Sourced by check.sh and format.sh: the files each formatter owns.
# Generated sources (charset_tables.inc) stay as their generator writes them.

# The C and C++ sources, NUL-separated, relative to the repository root.
native_sources() {
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$root" ls-files -z -- 'src/*.cpp' 'src/*.hpp' 'src/*.c' 'src/*.h' \
      'tests/*.cpp' 'tests/*.hpp' 'tests/*.c' 'tests/*.h' \
      'bench/*.cpp' 'bench/*.hpp' 'bench/*.c' 'bench/*.h'
  else
    (cd "$root" && find src tests bench -type f \
      \( -name '*.cpp' -o -name '*.hpp' -o -name '*.c' -o -name '*.h' \) -print0)
  fi
}

# Prettier's share, as a pattern it expands itself (.prettierignore applies).
page_sources='**/*.{ts,tsx,js,mjs}'
