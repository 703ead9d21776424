#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzes the page's reader library (web/wasm/reader_api.cpp, built
# natively) with libFuzzer (clang), built with AddressSanitizer and
# UndefinedBehaviorSanitizer: every entry point the page calls
# (reader_fuzz.cpp). Seeds: the fixtures of both readers, cut to 8 KiB,
# and the saved corpora. At the end it prints the executions and the
# coverage reached (the edges of the instrumented code that the corpus
# reaches, of all that libFuzzer counts), the corpus is merged down and
# kept in tests/fuzz/corpus/reader.hex, which the test suite replays.
#   tests/fuzz/reader_run.sh SECONDS [JOBS]
target=reader_fuzz corpus=reader label="reader library" found="crashes, hangs, leaks or out-of-memory"
cmake_flags="-DBRINE_SANITIZE=ON -DBRINE_FUZZ_GDAL=ON" leaks=1 rss_mb=2048 skip_generated=yes
title="# The page's reader library's fuzz corpus (libFuzzer, merged): name hexbytes"
. "$(dirname "$0")/libfuzzer_campaign.sh"
