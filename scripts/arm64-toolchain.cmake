# Cross-building for arm64 with Debian's g++-aarch64-linux-gnu, against the
# arm64 builds of the libraries (dpkg --add-architecture arm64; libpng-dev,
# zlib1g-dev and libenet-dev :arm64). The programs run under qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
# The C++ runtime linked in: the arm64 C library and the game's libraries
# come from Debian's arm64 packages, libstdc++ only with the cross compiler.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")
# pkg-config (which the libraries' find modules ask first) reads the arm64
# packages' files, not the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
