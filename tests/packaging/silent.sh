#!/usr/bin/env bash
# Runs a command and passes only when it succeeds without a word: a validator's hints fail too.
out=$("$@" 2>&1)
status=$?
[ -n "$out" ] && printf '%s\n' "$out"
[ "$status" -eq 0 ] && [ -z "$out" ]
