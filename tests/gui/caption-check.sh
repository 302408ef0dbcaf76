#!/usr/bin/env bash
# caption-check.sh KESTAR-GUI: under an X server, the unigram tool's window
# carries its caption alone, with nothing such as " — Kestar" added.
set -euo pipefail
gui="$1"
export XDG_RUNTIME_DIR
XDG_RUNTIME_DIR=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$XDG_RUNTIME_DIR"' EXIT
"$gui" --tool unimatch &
pid=$!
for _ in $(seq 1 100); do
  titles=$(xwininfo -root -tree | grep -o '"[^"]*Unigram Match Tool[^"]*"' || true)
  [[ -n "$titles" ]] && break
  sleep 0.1
done
echo "titles: $titles"
[[ "$titles" == '"Suffix Based Unigram Match Tool"' ]]
