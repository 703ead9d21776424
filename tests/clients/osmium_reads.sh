#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# osmium reads an OSM document whole: its summary with every object
# counted, and every object converted to OPL.
#
#   osmium_reads.sh FILE
set -eu
osmium fileinfo -e "$1" > /dev/null
osmium cat -f opl "$1" > /dev/null
