#!/usr/bin/env bash
# with-dialog-stand-ins.sh COMMAND [ARGS...]
#
# Runs a command (a test run) as on a desktop where both desktop file dialogs are installed:
# stand-ins for zenity and kdialog come first on the PATH. Each answers as a person who cancels,
# and notes that it ran. Tests choose the dialog they exercise themselves (JUCE's own browser, or
# a stand-in of their own), so none of these may run: the command fails when one did, or when
# it fails itself.
set -euo pipefail

stand_ins=$(mktemp -d)
trap 'rm -rf "$stand_ins"' EXIT

for program in zenity kdialog; do
    printf '#!/bin/sh\necho "%s $*" >> "%s/runs"\nexit 1\n' "$program" "$stand_ins" > "$stand_ins/$program"
    chmod +x "$stand_ins/$program"
done

status=0
PATH="$stand_ins:$PATH" "$@" || status=$?

if [ -s "$stand_ins/runs" ]; then
    echo "with-dialog-stand-ins: a test ran a desktop file dialog that it did not choose:" >&2
    cat "$stand_ins/runs" >&2
    status=1
fi

exit "$status"
