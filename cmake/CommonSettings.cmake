# Every target links strandkeep_settings, so the language level, warnings and sanitizer
# flags are decided in one place.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

add_library(strandkeep_settings INTERFACE)
target_compile_options(strandkeep_settings INTERFACE -Wall -Wextra)
target_include_directories(strandkeep_settings INTERFACE ${PROJECT_SOURCE_DIR})
find_package(Threads REQUIRED)
target_link_libraries(strandkeep_settings INTERFACE Threads::Threads)

if(STRANDKEEP_SANITIZE STREQUAL "address")
  target_compile_options(strandkeep_settings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(strandkeep_settings INTERFACE -fsanitize=address,undefined)
elseif(STRANDKEEP_SANITIZE STREQUAL "thread")
  target_compile_options(strandkeep_settings INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(strandkeep_settings INTERFACE -fsanitize=thread)
elseif(NOT STRANDKEEP_SANITIZE STREQUAL "")
  message(FATAL_ERROR "STRANDKEEP_SANITIZE must be empty, address or thread")
endif()
