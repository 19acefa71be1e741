# Read by cpack for each generator. The archives hold the folder itself; the .deb puts it in
# /opt/tavrel.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX /opt/tavrel)
endif()
