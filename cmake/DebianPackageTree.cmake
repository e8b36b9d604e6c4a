# Runs inside CPack once the package's tree is installed (and stripped).
set(tree "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr")

# The package depends on Debian's nodejs and ffmpeg, so its resource folder links their runtimes,
# wherever the build found its own.
foreach(runtime node ffprobe ffmpeg)
    set(link "${tree}/share/telvane-server/${runtime}")
    file(REMOVE "${link}")
    file(CREATE_LINK "../../bin/${runtime}" "${link}" SYMBOLIC)
endforeach()

# The compiler's notes have no use in a package, as Debian's own packages drop them.
file(GLOB own_files "${tree}/lib/*/telvane-server/*")
foreach(binary IN ITEMS "${tree}/bin/telvane-server" ${own_files})
    execute_process(COMMAND objcopy --remove-section=.comment "${binary}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
