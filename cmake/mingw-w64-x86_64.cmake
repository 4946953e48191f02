# Cross-compiles the core, tilewerk-cli and the editor for 64-bit Windows with Debian's MinGW-w64. The posix
# variant of the compiler: the win32 one has no std::thread or std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TILEWERK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TILEWERK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TILEWERK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TILEWERK_MINGW}-windres)

# libpng, libdeflate, GoogleTest and Qt as scripts/setup --windows built them, in the cache outside
# the checkout (the script names the folders), then the MinGW system folder.
get_filename_component(TILEWERK_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
execute_process(COMMAND bash ${TILEWERK_SOURCE_ROOT}/scripts/setup-windows-libraries --prefixes
                OUTPUT_VARIABLE tilewerk_prefixes OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" tilewerk_prefixes "${tilewerk_prefixes}")
list(GET tilewerk_prefixes 0 TILEWERK_WINDOWS_PREFIX)
list(GET tilewerk_prefixes 1 TILEWERK_QT_PREFIX)
set(CMAKE_FIND_ROOT_PATH ${TILEWERK_WINDOWS_PREFIX} ${TILEWERK_QT_PREFIX} /usr/${TILEWERK_MINGW})
# Qt for Windows runs Debian's own moc, rcc and uic.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The static zlib: CMake's search would otherwise take the import library, and the program would
# then need zlib1.dll.
set(ZLIB_LIBRARY /usr/${TILEWERK_MINGW}/lib/libz.a CACHE FILEPATH "zlib, static")
set(ZLIB_INCLUDE_DIR /usr/${TILEWERK_MINGW}/include CACHE PATH "zlib's headers")

# GCC keeps Windows' stack 16-byte aligned but may spill AVX registers with aligned 32- or 64-byte
# moves (GCC bug 54412), which crash the AVX2 and AVX-512 paths chosen at run time; the assembler
# then writes unaligned moves, as fast on every processor with AVX.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# No DLL but Windows' own: the C++ runtime, libgcc and winpthreads go into the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests run under Wine, with a prefix of the build's own (tests/wine-run).
set(CMAKE_CROSSCOMPILING_EMULATOR "${TILEWERK_SOURCE_ROOT}/tests/wine-run")
