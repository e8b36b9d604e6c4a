# Runs inside CPack once the package's tree is installed. The package depends on Debian's nodejs
# and ffmpeg, so its resource folder links their runtimes, wherever the build found its own.
foreach(runtime node ffprobe ffmpeg)
    set(link "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/telvane-server/${runtime}")
    file(REMOVE "${link}")
    file(CREATE_LINK "../../bin/${runtime}" "${link}" SYMBOLIC)
endforeach()
