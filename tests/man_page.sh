#!/usr/bin/env bash
# The manual page is in step with the program: it names every option that
# --help names and no other, its version is the program's, and it formats
# without a warning.
#   tests/man_page.sh ZELK_EXECUTABLE MAN_PAGE
set -euo pipefail
exe=$1
page=$2
bad=0

# The options of the usage line: every "--word" and "-h".
help_options=$("$exe" --help | head -1 | grep -oE -- '--[a-z][a-z-]*' | sort -u)
# The options the page's OPTIONS section puts in bold at the start of a line.
page_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | grep -E '^\.(B|BI|BR) ' |
  sed -e 's/\\-/-/g' | grep -oE -- '--[a-z][a-z-]*' | sort -u)
if ! diff <(echo "$help_options") <(echo "$page_options") >/dev/null; then
  echo "the manual page and --help name different options ('<' only in --help, '>' only on the page):" >&2
  diff <(echo "$help_options") <(echo "$page_options") | grep '^[<>]' >&2
  bad=1
fi
if "$exe" --help | grep -qE '(^|[ ,])-h([ ,]|$)' && ! grep -qE '^\.BR? .*\\-h\b' "$page"; then
  echo "--help names -h, the manual page does not" >&2
  bad=1
fi

version=$("$exe" --version | awk '{print $NF}')
if ! head -1 "$page" | grep -qF "\"ZELK Racing $version\""; then
  echo "the manual page is not of version $version: $(head -1 "$page")" >&2
  bad=1
fi

warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -K utf8 "$page" 2>&1 || true)
if [ -n "$warnings" ]; then
  echo "groff: $warnings" >&2
  bad=1
fi
exit $bad
