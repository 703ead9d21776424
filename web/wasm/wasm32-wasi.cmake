# SPDX-License-Identifier: MIT
# Cross-compiling for wasm32-wasi with Debian's clang 14: the C library is
# wasi-libc (package wasi-libc), the C++ library libc++ (libc++-dev-wasm32),
# the runtime builtins come from libclang-rt-14-dev-wasm32 and the linker is
# lld's wasm-ld. Debian installs the target's headers and libraries under
# /usr/include/wasm32-wasi and /usr/lib/wasm32-wasi, which clang finds with
# the sysroot /usr.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
find_program(BRINE_WASM_CXX NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_CXX_COMPILER ${BRINE_WASM_CXX})
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)
# Nothing of the build machine is found for the target.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
