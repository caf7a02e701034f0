# Lays out the release folder from the built installation folder, as the installer expects its
# media: every program and data file in "files", and beside the installer the settings program,
# the firewall library, the driver, the control-panel applet and "ExtendSetting.ini".
#   cmake -DINSTALL_DIR=... -DRELEASE_DIR=... -DMEDIA_DIR=... -P release_layout.cmake
# The administrator's and the tests' tools of the build are not part of the product.
cmake_minimum_required(VERSION 3.25)
set(TOOLS zmachine pjlsim zentari-console)
set(BESIDE Install zencfg Fwgate.so)
# The installer, the settings program and the firewall library load the platform library beside
# themselves, and the machine's service manager runs its service host from beside its caller.
set(BOTH libzentari_platform.so zsvchost)

file(REMOVE_RECURSE ${RELEASE_DIR})
file(MAKE_DIRECTORY ${RELEASE_DIR}/files)
file(GLOB entries LIST_DIRECTORIES false RELATIVE ${INSTALL_DIR} ${INSTALL_DIR}/*)
foreach(name ${entries})
  if(name IN_LIST TOOLS OR name MATCHES "^\\." OR name MATCHES "_bench$")
    continue()
  endif()
  if(name IN_LIST BESIDE)
    file(COPY ${INSTALL_DIR}/${name} DESTINATION ${RELEASE_DIR})
  elseif(name IN_LIST BOTH)
    file(COPY ${INSTALL_DIR}/${name} DESTINATION ${RELEASE_DIR})
    file(COPY ${INSTALL_DIR}/${name} DESTINATION ${RELEASE_DIR}/files)
  else()
    file(COPY ${INSTALL_DIR}/${name} DESTINATION ${RELEASE_DIR}/files)
  endif()
endforeach()
file(COPY ${MEDIA_DIR}/ZOVOD.sys ${MEDIA_DIR}/Ravlin.cpl ${MEDIA_DIR}/ExtendSetting.ini DESTINATION ${RELEASE_DIR})
