# racer_library(NAME name [PART_OF shared] SOURCES ... [INCLUDES dirs] [PRIVATE_INCLUDES dirs]
#               [PUBLIC_LIBS ...] [PRIVATE_LIBS ...]): one of the project's libraries, from an
# explicit list of its sources. Its public headers are in INCLUDES (include beside its
# CMakeLists.txt unless given); PRIVATE_INCLUDES hold the headers only its own sources and tests
# see (src).
#
# A library is static unless it is PART_OF a shared library (racer_shared_library): then its
# sources are compiled into that one, and linking `name` links the shared library with the part's
# headers and public libraries. A part may name other parts among its libraries.
function(racer_library)
  cmake_parse_arguments(L "" "NAME;PART_OF" "SOURCES;INCLUDES;PRIVATE_INCLUDES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(L_UNPARSED_ARGUMENTS OR NOT L_NAME OR NOT L_SOURCES)
    message(FATAL_ERROR "racer_library needs NAME and SOURCES; unknown arguments: ${L_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT L_INCLUDES)
    set(L_INCLUDES include)
  endif()
  if(NOT L_PART_OF)
    add_library(${L_NAME} STATIC ${L_SOURCES})
    target_include_directories(${L_NAME} PUBLIC ${L_INCLUDES})
    if(L_PRIVATE_INCLUDES)
      target_include_directories(${L_NAME} PRIVATE ${L_PRIVATE_INCLUDES})
    endif()
    target_link_libraries(${L_NAME} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
    return()
  endif()

  # The sources, compiled as the shared library's are; another part's usage requirements come from
  # its own objects, so a part never links the shared library it is in.
  add_library(${L_NAME}_objects OBJECT ${L_SOURCES})
  set_target_properties(${L_NAME}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${L_NAME}_objects PRIVATE -fno-semantic-interposition)
  target_include_directories(${L_NAME}_objects PUBLIC ${L_INCLUDES})
  if(L_PRIVATE_INCLUDES)
    target_include_directories(${L_NAME}_objects PRIVATE ${L_PRIVATE_INCLUDES})
  endif()
  target_sources(${L_PART_OF} PRIVATE $<TARGET_OBJECTS:${L_NAME}_objects>)
  set_target_properties(${L_NAME}_objects PROPERTIES RACER_PUBLIC_LIBS "${L_PUBLIC_LIBS}" RACER_PRIVATE_LIBS
                        "${L_PRIVATE_LIBS}" RACER_PART_OF ${L_PART_OF})
  # Which of its libraries are parts too is known once every folder is read.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL _racer_link_part ${L_NAME})")

  add_library(${L_NAME} INTERFACE)
  list(TRANSFORM L_INCLUDES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  target_include_directories(${L_NAME} INTERFACE ${L_INCLUDES})
  target_link_libraries(${L_NAME} INTERFACE ${L_PART_OF} ${L_PUBLIC_LIBS})
endfunction()

# A part's objects take another part's usage requirements from that part's objects; the shared
# library links the other libraries.
function(_racer_link_part name)
  get_target_property(shared ${name}_objects RACER_PART_OF)
  foreach(kind PUBLIC PRIVATE)
    get_target_property(libs ${name}_objects RACER_${kind}_LIBS)
    foreach(lib ${libs})
      if(TARGET ${lib}_objects)
        target_link_libraries(${name}_objects ${kind} ${lib}_objects)
      else()
        target_link_libraries(${name}_objects ${kind} ${lib})
        target_link_libraries(${shared} PRIVATE ${lib})
      endif()
    endforeach()
  endforeach()
endfunction()

# racer_shared_library(NAME name): a shared library made of the racer_library parts that name it
# (PART_OF), installed in lib/racer (RACER_PRIVATE_LIBDIR). Its calls within itself stay direct, as
# in a static library (no interposition, functions bound inside it); only calls from another binary
# go through the loader's tables.
function(racer_shared_library)
  cmake_parse_arguments(L "" "NAME" "" ${ARGN})
  if(L_UNPARSED_ARGUMENTS OR NOT L_NAME)
    message(FATAL_ERROR "racer_shared_library needs NAME; unknown arguments: ${L_UNPARSED_ARGUMENTS}")
  endif()
  add_library(${L_NAME} SHARED)
  target_link_options(${L_NAME} PRIVATE "LINKER:-Bsymbolic-functions")
  install(TARGETS ${L_NAME} LIBRARY DESTINATION ${RACER_PRIVATE_LIBDIR})
endfunction()
