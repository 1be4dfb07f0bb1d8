#!/usr/bin/env bash
# Fails when a file includes a header of a library its own does not link, or when the chain of
# docs/layers.md is out of date (see check-layers.py, which does the work; --write mends the chain).
exec python3 "$(dirname "$0")/check-layers.py" "$@"
