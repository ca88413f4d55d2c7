# The web-view shell: GTK and WebKit live here and nowhere else but the GTK glue of the
# feature modules.
ovra_module(ovra_shell
  SOURCES src/shell/shell.cpp src/shell/bridge_script.cpp src/shell/tray_icon.cpp src/shell/script_dialogs.cpp
  src/shell/downloads.cpp
  DEPS ovra_gtk_base ovra_assets_lookup ovra_download_name PkgConfig::WEBKIT)

# Start-up and the command dispatcher: where the feature modules meet the shell.
ovra_module(ovra_app SOURCES src/app.cpp src/canvas_wiring.cpp src/tray_wiring.cpp DEPS ovra_shell ovra_app_config ovra_assets ovra_spawn ovra_edge ovra_host ovra_dialogs_gtk ovra_onboarding ovra_portable ovra_canvas_scheme ovra_navigation ovra_updater ovra_tray)
if(OVRA_AUTOMATION)
  target_compile_definitions(ovra_app PRIVATE OVRA_AUTOMATION)
endif()

add_executable(ovra-desktop src/main.cpp)
target_link_libraries(ovra-desktop PRIVATE ovra_app)
