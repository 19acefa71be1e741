# Read by cpack for each generator. The archives hold the folder itself, with
# the race files beside the program; the .deb installs into /usr, with the
# race files in each user's own folder. Each comes from a build made for it.
if(CPACK_GENERATOR STREQUAL "DEB")
    if(NOT CPACK_TAVREL_USER_RACE_FOLDER)
        message(FATAL_ERROR "The .deb comes from a build with TAVREL_USER_RACE_FOLDER=ON: "
                            "cmake --build <this build> --target deb")
    endif()
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
elseif(CPACK_TAVREL_USER_RACE_FOLDER)
    message(FATAL_ERROR "The archives keep the race files beside the program: "
                        "they come from a build with TAVREL_USER_RACE_FOLDER=OFF")
endif()
