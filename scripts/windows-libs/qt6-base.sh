# shellcheck shell=bash disable=SC2154
# Qt's base modules (Core, Gui, Widgets, Network with Schannel, Test) and the windows, offscreen
# and minimal platform plugins, cross-built with Debian's own Qt host tools. Debian's source
# leaves out the Wintab header the windows plugin's tablet support needs, so tablet events are off.
build_library() {
  cmake_build "$@" -DQT_HOST_PATH=/usr \
    -DQt6HostInfo_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF -DINPUT_opengl=no -DFEATURE_openssl=OFF -DFEATURE_system_zlib=OFF \
    -DFEATURE_tabletevent=OFF -DBUILD_WITH_PCH=ON
}
