# JUCE 7.0.5's juce::String writes past its buffer when it is made from UTF-8 text that is not
# valid UTF-8, and every folder listing makes one from each raw file name: a preset unzipped from
# another system (a Latin-1 name) corrupts the heap, in JUCE's own file browser too. Until the JUCE
# in use mends it, juce_core is compiled from a copy of the installed module with the one function
# patched (the patch file says what and why). Every target that links juce_core compiles that copy
# in place of the installed juce_core.cpp; the headers stay the installed ones, which the patch
# leaves alone. Another JUCE to which the patch does not apply stops the configure.

set(QUMA_JUCE_CORE_PATCH ${CMAKE_SOURCE_DIR}/cmake/juce-patches/juce_core-string-from-broken-utf8.patch)

get_target_property(quma_juce_modules_dir juce_core INTERFACE_JUCE_MODULE_PATH)
set(quma_juce_core_installed ${quma_juce_modules_dir}/juce_core)
set(quma_juce_core_patched ${CMAKE_BINARY_DIR}/juce-patched/juce_core)

# The copy is made again only when the installed module's files or the patch change, so that a
# reconfigure does not rebuild juce_core.
file(GLOB_RECURSE quma_juce_core_files LIST_DIRECTORIES FALSE ${quma_juce_core_installed}/*)
set(quma_juce_core_listing "")
foreach(file IN LISTS quma_juce_core_files)
    file(TIMESTAMP ${file} modified "%s" UTC)
    string(APPEND quma_juce_core_listing "${file} ${modified}\n")
endforeach()
string(SHA256 quma_juce_core_listing_hash "${quma_juce_core_listing}")
file(SHA256 ${QUMA_JUCE_CORE_PATCH} quma_patch_hash)
set(quma_patch_stamp "${quma_juce_core_installed} ${JUCE_VERSION} ${quma_juce_core_listing_hash} ${quma_patch_hash}")
set(quma_patch_stamp_file ${CMAKE_BINARY_DIR}/juce-patched/stamp)
set(quma_patch_previous_stamp "")
if(EXISTS ${quma_patch_stamp_file})
    file(READ ${quma_patch_stamp_file} quma_patch_previous_stamp)
endif()

if(NOT quma_patch_previous_stamp STREQUAL quma_patch_stamp OR NOT EXISTS ${quma_juce_core_patched}/juce_core.cpp)
    find_program(QUMA_PATCH_PROGRAM patch REQUIRED)
    file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/juce-patched)
    file(COPY ${quma_juce_core_installed} DESTINATION ${CMAKE_BINARY_DIR}/juce-patched)
    execute_process(COMMAND ${QUMA_PATCH_PROGRAM} -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                            -i ${QUMA_JUCE_CORE_PATCH}
                    WORKING_DIRECTORY ${quma_juce_core_patched}
                    RESULT_VARIABLE quma_patch_result
                    OUTPUT_VARIABLE quma_patch_output
                    ERROR_VARIABLE quma_patch_output)
    if(NOT quma_patch_result EQUAL 0)
        file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/juce-patched)
        message(FATAL_ERROR "The JUCE patch ${QUMA_JUCE_CORE_PATCH} does not apply to "
                            "${quma_juce_core_installed} (JUCE ${JUCE_VERSION}):\n${quma_patch_output}\n"
                            "Check whether this JUCE still needs it, and update or drop it.")
    endif()
    file(WRITE ${quma_patch_stamp_file} "${quma_patch_stamp}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUMA_JUCE_CORE_PATCH})

get_target_property(quma_juce_core_sources juce_core INTERFACE_SOURCES)
list(FIND quma_juce_core_sources ${quma_juce_core_installed}/juce_core.cpp quma_juce_core_index)
if(quma_juce_core_index EQUAL -1)
    message(FATAL_ERROR "juce_core does not compile ${quma_juce_core_installed}/juce_core.cpp "
                        "(sources: ${quma_juce_core_sources}); the patched copy cannot replace it.")
endif()
list(REMOVE_AT quma_juce_core_sources ${quma_juce_core_index})
list(INSERT quma_juce_core_sources ${quma_juce_core_index} ${quma_juce_core_patched}/juce_core.cpp)
set_property(TARGET juce_core PROPERTY INTERFACE_SOURCES ${quma_juce_core_sources})
