# One interface target carries the warning set; every target of the project links it.
add_library(kalvora_warnings INTERFACE)
target_compile_options(kalvora_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  -Wformat=2 -Wimplicit-fallthrough)
if(KALVORA_WERROR)
  target_compile_options(kalvora_warnings INTERFACE -Werror)
endif()
if(KALVORA_SANITIZE)
  target_compile_options(kalvora_warnings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(kalvora_warnings INTERFACE -fsanitize=address,undefined)
endif()
