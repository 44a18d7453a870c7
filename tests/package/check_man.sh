#!/usr/bin/env bash
# Renders a manual page as man does and fails on any warning of groff or
# man, and when a section a page must have is missing:
#   check_man.sh PAGE.1
set -u
page=${1:?usage: check_man.sh PAGE.1}
status=0

if ! command -v man >/dev/null; then
  echo "FAIL: man is not installed (scripts/install-deps installs man-db)" >&2
  exit 1
fi
export LC_ALL=C.UTF-8 MANWIDTH=80
warnings=$(man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "FAIL: man --warnings -l $page warns:" >&2
  echo "$warnings" >&2
  status=1
fi
rendered=$(man -E UTF-8 -l "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
  # kestro keeps no files of its own.
  if [ "$section" = FILES ] && [ "$(basename "$page")" = kestro.1 ]; then continue; fi
  if ! grep -qx "$section" <<<"$rendered"; then
    echo "FAIL: $page has no section $section" >&2
    status=1
  fi
done
# The sections in the order man-pages(7) gives them, and no others.
order=(NAME LIBRARY SYNOPSIS CONFIGURATION DESCRIPTION OPTIONS "EXIT STATUS" "RETURN VALUE" ERRORS ENVIRONMENT FILES
  VERSIONS ATTRIBUTES STANDARDS NOTES CAVEATS BUGS EXAMPLES AUTHORS "REPORTING BUGS" COPYRIGHT "SEE ALSO")
last=-1
last_name=
while IFS= read -r section; do
  at=-1
  for i in "${!order[@]}"; do [ "${order[$i]}" = "$section" ] && at=$i; done
  if [ "$at" -lt 0 ]; then
    echo "FAIL: $page has a section $section, which man-pages(7) does not list" >&2
    status=1
  elif [ "$at" -le "$last" ]; then
    echo "FAIL: $page has $section after $last_name; man-pages(7) puts it before" >&2
    status=1
  else
    last=$at
    last_name=$section
  fi
done < <(sed -n 's/^\.SH *//p' "$page" | tr -d '"')
for reference in "split(1)" "cat(1)"; do
  grep -qF "$reference" <<<"$rendered" || { echo "FAIL: $page does not refer to $reference" >&2; status=1; }
done
# OPTIONS lists --help and --version, which answer with no display.
options=$(sed -n '/^OPTIONS$/,/^EXIT STATUS$/p' <<<"$rendered")
for switch in --help --version; do
  grep -qE "^ +$switch( |$)" <<<"$options" || { echo "FAIL: $page lists no $switch under OPTIONS" >&2; status=1; }
done

# Which file manager reads the actions from where, and what Caja needs.
if [ "$(basename "$page")" = quarnel.1 ]; then
  for words in /usr/share/file-manager/actions/ /usr/share/nemo/actions/ /usr/share/kio/servicemenus/ caja-actions; do
    grep -qF "$words" <<<"$rendered" || { echo "FAIL: $page does not name $words" >&2; status=1; }
  done
fi
exit $status
