# The plug-in: one static library target (QUMA2, JUCE's "shared code" target) holds all of the
# plug-in's own code and the JUCE modules; the formats, the host stand-in, the tests and the
# benchmarks all link it.

set(QUMA_FORMATS VST3 LV2 Standalone)
if(QUMA_AAX_SDK_PATH)
    juce_set_aax_sdk_path(${QUMA_AAX_SDK_PATH})
    list(APPEND QUMA_FORMATS AAX)
endif()

juce_add_plugin(QUMA2
    COMPANY_NAME "ZUBO Audio"
    PRODUCT_NAME "QUMA-2"
    VERSION 1.2.0
    BUNDLE_ID "com.ZUBOAudio.QUMA-2"
    AAX_IDENTIFIER "com.ZUBO Audio.QUMA-2"
    PLUGIN_MANUFACTURER_CODE Zu8o
    PLUGIN_CODE Qm3a
    FORMATS ${QUMA_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Dynamics
    AAX_CATEGORY AAX_ePlugInCategory_Dynamics
    LV2URI "urn:zubo-audio:quma-2")

# Debian's JUCE ignores LV2URI and falls back to the bare product name, which LV2 hosts reject;
# the LV2 wrapper takes the define when it is set.
target_compile_definitions(QUMA2 PUBLIC "JucePlugin_LV2URI=\"urn:zubo-audio:quma-2\"")

# Which folders' sources go into the library. All of them for every real build; a developer
# working on one subsystem can leave the others out of a private build folder.
set(QUMA_PLUGIN_AREAS "processor;presets;controls;editor;platform" CACHE STRING
    "Folders whose sources are compiled into the plug-in library")
set(QUMA_PLUGIN_SOURCES)
foreach(area IN LISTS QUMA_PLUGIN_AREAS)
    file(GLOB area_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${area}/*.cpp)
    list(APPEND QUMA_PLUGIN_SOURCES ${area_sources})
endforeach()
target_sources(QUMA2 PRIVATE ${QUMA_PLUGIN_SOURCES})
set_source_files_properties(${QUMA_PLUGIN_SOURCES} PROPERTIES COMPILE_OPTIONS "${QUMA_WARNINGS}")

target_include_directories(QUMA2 PUBLIC
    ${CMAKE_SOURCE_DIR}
    ${CMAKE_SOURCE_DIR}/processor
    ${CMAKE_SOURCE_DIR}/presets
    ${CMAKE_SOURCE_DIR}/controls
    ${CMAKE_SOURCE_DIR}/editor
    ${CMAKE_SOURCE_DIR}/platform)

target_compile_definitions(QUMA2
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# The Standalone offers JACK next to ALSA. JUCE loads libjack when the device list is built, so a
# machine without JACK still starts it (without the JACK choice having any device).
if(UNIX AND NOT APPLE)
    target_compile_definitions(QUMA2 PUBLIC JUCE_JACK=1)
endif()

target_link_libraries(QUMA2
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_opengl
        juce::juce_gui_extra
        PkgConfig::ICU
    PUBLIC
        quma_resources
        PkgConfig::RLOTTIE
        PkgConfig::EXPAT
        juce::juce_recommended_config_flags)

# The editor asks the X server whether it offers GLX before it attaches an OpenGL context.
if(UNIX AND NOT APPLE)
    find_package(X11 REQUIRED)
    target_link_libraries(QUMA2 PUBLIC X11::X11)
endif()

if("processor" IN_LIST QUMA_PLUGIN_AREAS)
    target_link_libraries(QUMA2 PUBLIC quma_engine)
endif()

# Executables that use the plug-in code outside a plug-in wrapper (host stand-in, tests,
# benchmarks, fuzzers) see the same module headers and definitions as the library itself.
function(quma_link_plugin target)
    target_link_libraries(${target} PRIVATE QUMA2)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:QUMA2,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:QUMA2,COMPILE_DEFINITIONS>)
endfunction()
