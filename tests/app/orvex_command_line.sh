#!/bin/sh
# The program answers --help and --version and refuses unknown options at
# once, printing the usage, without opening a window.
orvex=$1
fail() { echo "$*" >&2; exit 1; }

out=$("$orvex" --help) || fail "--help ended with $?"
case $out in "Usage: orvex [FILE...]"*) ;; *) fail "--help printed: $out" ;; esac

out=$("$orvex" --version) || fail "--version ended with $?"
[ "$out" = "orvex 2.0.2" ] || fail "--version printed: $out"

err=$("$orvex" --no-such-option 2>&1 >/dev/null)
status=$?
[ $status -eq 2 ] || fail "an unknown option ended with $status"
case $err in "orvex: unknown option '--no-such-option'"*"Usage: orvex"*) ;;
  *) fail "an unknown option printed: $err" ;; esac
exit 0
