# header_only_libs.cmake: the header-only libraries of the CLI, CLI11 (its
# command line) and nlohmann-json (its JSON output), as the targets kv_cli11 and
# kv_json. Both come from Debian's packages. A cross build (the Windows one)
# takes these two folders of the host's /usr/include and nothing else of it:
# they are copied into the build tree, so that no host C header can shadow the
# cross compiler's own.
add_library(kv_cli11 INTERFACE)
add_library(kv_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(kv_host_headers ${CMAKE_BINARY_DIR}/host-headers)
  foreach(kv_dir CLI nlohmann)
    find_path(KV_HOST_${kv_dir}_PARENT ${kv_dir} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT KV_HOST_${kv_dir}_PARENT)
      message(FATAL_ERROR "/usr/include/${kv_dir} not found: run scripts/install-deps.sh core")
    endif()
    file(COPY ${KV_HOST_${kv_dir}_PARENT}/${kv_dir} DESTINATION ${kv_host_headers})
  endforeach()
  target_include_directories(kv_cli11 SYSTEM INTERFACE ${kv_host_headers})
  target_include_directories(kv_json SYSTEM INTERFACE ${kv_host_headers})
else()
  find_package(CLI11 2 CONFIG REQUIRED)
  find_package(nlohmann_json 3 CONFIG REQUIRED)
  target_link_libraries(kv_cli11 INTERFACE CLI11::CLI11)
  target_link_libraries(kv_json INTERFACE nlohmann_json::nlohmann_json)
endif()
