#!/usr/bin/env bash
# With every package installed, scripts/install-deps must finish without apt-get or sudo: apt-get,
# apt and sudo are shadowed by stubs that fail, as they would on a machine without network.
set -euo pipefail
source_dir="$1"

stubs="$(mktemp -d)"
trap 'rm -rf "$stubs"' EXIT
for tool in apt-get apt sudo; do
    printf '#!/bin/sh\necho "%s was called: $*" >&2\nexit 100\n' "$tool" >"$stubs/$tool"
    chmod +x "$stubs/$tool"
done
PATH="$stubs:$PATH" "$source_dir/scripts/install-deps"
