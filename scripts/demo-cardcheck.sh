#!/usr/bin/env bash
# Runs two card lookups of cardcheck through tinyproxy (127.0.0.1:5016) to a
# local stand-in of the card validation service (127.0.0.1:5017):
#   1. a known card: the record appears on standard output, the program ends;
#   2. an unknown card: the box "Versicherter unbekannt." for 8 s.
# On a desktop the box appears there; without a display it runs under Xvfb.
# Uses cardcheck_e2e: the program with the stand-in's settings.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
known=80756012345678901234
unknown=80756000000000000060

cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target cardcheck_e2e -j "$(nproc)" >/dev/null

source tests/support/card-standins.sh
source tests/support/xvfb.sh
work=$(mktemp -d)
cleanup() {
    stop_xvfb
    stop_card_standins
    rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/$known.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<covercard statut="0">
 <ofac-id>0007300</ofac-id>
 <agency id="7" nom="Muster Kasse">Muster Kasse AG</agency>
 <client assure-id="123.45.678" sex="1" cardholderIdentifier="7561234567897">
  <last-name>MÜLLER</last-name>
  <first-name>HANS-PETER</first-name>
  <birth-date>1970-01-31</birth-date>
  <street>Bahnhofstrasse 1</street>
  <zip>3011</zip>
  <city>Bern</city>
  <country>CH</country>
 </client>
</covercard>
XML
echo '<covercard statut="60"/>' >"$work/$unknown.xml"

start_card_standins "$work" || exit 1

[ -n "${DISPLAY:-}" ] || start_xvfb "$work"

lookup() {
    local status=0
    "$build/cardcheck/cardcheck_e2e" "$1" || status=$?
    echo "== exit status $status"
}
echo "== cardcheck $known"
lookup "$known"
echo "== cardcheck $unknown (box for 8 s)"
lookup "$unknown"
echo "== requests seen by the card service"
cat "$work/service.log"
