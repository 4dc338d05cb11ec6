# The suites LeakSanitizer checks in the AddressSanitizer build. A suite joins
# only after it passed 20 runs in a row with the machine loaded, so that a
# leak, not chance, is what fails it; the others run without leak checks.
set(KIVO_LEAK_CHECKED_SUITES
    tst_cipher_stream
    tst_console_option
    tst_core_change_log_file
    tst_core_current_show
    tst_core_editor
    tst_core_events
    tst_core_notifications
    tst_core_song_log
    tst_error_log
    tst_key_data_file
    tst_kit
    tst_marker_list
    tst_osc_bridge
    tst_osc_commands
    tst_osc_liblo
    tst_osc_listening_ports
    tst_osc_message
    tst_osc_sender_check
    tst_osc_settings
    tst_osc_udp
    tst_score_file_writer
    tst_show_data_bounds
    tst_show_sound_effects)
