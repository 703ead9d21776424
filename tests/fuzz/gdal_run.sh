#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzes the GDAL drivers with libFuzzer (clang), built with
# AddressSanitizer and UndefinedBehaviorSanitizer: open, every layer
# iterated, every field read (gdal_fuzz.cpp). Seeds: the fixtures and the
# saved corpora. At the end it prints the executions and the coverage
# reached, the corpus is merged down and kept in
# tests/fuzz/corpus/gdal.hex, which the test suite replays.
#   tests/fuzz/gdal_run.sh SECONDS [JOBS]
target=gdal_fuzz corpus=gdal label="gdal drivers" found="crashes, hangs or out-of-memory"
cmake_flags="-DBRINE_SANITIZE=ON -DBRINE_GDAL=ON -DBRINE_FUZZ_GDAL=ON" leaks=0 rss_mb=4096 skip_generated=no
title="# The GDAL drivers' fuzz corpus (libFuzzer, merged): name hexbytes"
. "$(dirname "$0")/libfuzzer_campaign.sh"
