#!/usr/bin/env bash
# Builds and demonstrates the wire protocol tool: norvane-wire encodes a few
# packets into frames and decodes the frames back.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh default >/dev/null
wire=build/default/apps/norvane-wire
frames='{"packet":"VersionPacket","fields":{"Version":{"Major":1,"Minor":2,"Patch":-1,"Build":3}}}
{"packet":"NotificationPacket","fields":{"Reason":"LeaveGroupAfterFinish"}}
{"packet":"EventDurationRequestPacket","fields":{"Filters":["Current","Next"]}}
{"packet":"PlayerStatePacket","fields":{"State":"Ready"}}'
echo "Packets:"
echo "$frames"
echo "Frames (hex):"
hex=$("$wire" encode --hex <<<"$frames")
echo "$hex"
echo "Decoded again:"
"$wire" decode --hex <<<"$hex"
