<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>QObject</name>
    <message>
        <source>str_already_running</source>
        <translation>Application is running!</translation>
    </message>
</context>
<context>
    <name>KestroDeviceItemWidget</name>
    <message>
        <source>str_connect</source>
        <translation>Connect</translation>
    </message>
</context>
<context>
    <name>BrivanoPasswordDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Castwell</translation>
    </message>
    <message>
        <source>str_input_ps</source>
        <translation>Input Password:</translation>
    </message>
    <message>
        <source>str_connect</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>str_password_erro</source>
        <translation>Password error!</translation>
    </message>
    <message>
        <source>str_checking_ps</source>
        <translation>Checking the password...</translation>
    </message>
</context>
<context>
    <name>desktop_preview</name>
    <message>
        <source>BrivanoShare</source>
        <translation>Castwell</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Loading...</translation>
    </message>
</context>
<context>
    <name>PreviewConfirmDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Castwell</translation>
    </message>
    <message>
        <source>please disconnect cast and preview</source>
        <translation>Please disconnect the screen cast before performing the TV mirror</translation>
    </message>
    <message>
        <source>str_OK</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>str_Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>BrivanoMainWindow</name>
    <message>
        <source>No sound is cast: the AAC encoder is missing. Install the package %1 from Debian&apos;s non-free component to cast sound.</source>
        <translation>No sound is cast: the AAC encoder is missing. Install the package %1 from Debian&apos;s non-free component to cast sound.</translation>
    </message>
    <message>
        <source>No sound is cast: no sound server (PulseAudio or PipeWire) is running.</source>
        <translation>No sound is cast: no sound server (PulseAudio or PipeWire) is running.</translation>
    </message>
    <message>
        <source>MainWindow</source>
        <translation>Castwell</translation>
    </message>
    <message>
        <source>Cast Well</source>
        <translation>Castwell</translation>
    </message>
    <message>
        <source>Loomtide</source>
        <translation>Castwell</translation>
    </message>
    <message>
        <source>finde devices</source>
        <translation>Searching...</translation>
    </message>
    <message>
        <source>connect_to%1</source>
        <translation>Conect to %1</translation>
    </message>
    <message>
        <source>have_cast_device%1</source>
        <translation>Cast to %1</translation>
    </message>
    <message>
        <source>the hwnd is unavailable</source>
        <translation>This window is closed</translation>
    </message>
    <message>
        <source>str_unfind_device</source>
        <translation>No devices</translation>
    </message>
    <message>
        <source>str_re_scan</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>str_select_cast_item</source>
        <translation>Select screen to share</translation>
    </message>
    <message>
        <source>str_screen_select</source>
        <translation>Full Screen</translation>
    </message>
    <message>
        <source>str_expansion_screen_select</source>
        <translation>Extend display</translation>
    </message>
    <message>
        <source>str_app_select</source>
        <translation>Select application window</translation>
    </message>
    <message>
        <source>str_connect_success</source>
        <translation>Connect successfully, you can select the module to start screen share</translation>
    </message>
    <message>
        <source>str_start_cast</source>
        <translation>Start mirror</translation>
    </message>
    <message>
        <source>str_disconnect</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>str_dis_cast</source>
        <translation>Stop mirror</translation>
    </message>
    <message>
        <source>str_devices_scan</source>
        <translation>Scanned devices</translation>
    </message>
    <message>
        <source>str_hide</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>str_open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>str_exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>str_about</source>
        <translation>About</translation>
    </message>
    <message>
        <source>str_faq</source>
        <translation>FAQ</translation>
    </message>
    <message>
        <source>str_feedback</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>str_fullscreen</source>
        <translation>Full Screen</translation>
    </message>
    <message>
        <source>keep_ratio</source>
        <translation>Keep ratio</translation>
    </message>
    <message>
        <source>str_sound</source>
        <translation>Sound</translation>
    </message>
    <message>
        <source>str_mouse</source>
        <translation>Cursor</translation>
    </message>
    <message>
        <source>str_touchEnable</source>
        <translation>Touch enable</translation>
    </message>
    <message>
        <source>str_tvMirror</source>
        <translation>TV mirror</translation>
    </message>
    <message>
        <source>str_speed</source>
        <translation>Optimize speed</translation>
    </message>
    <message>
        <source>str_high_quality</source>
        <translation>Optimize quality</translation>
    </message>
    <message>
        <source>str_options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>str_screen_mode</source>
        <translation>Display mode</translation>
    </message>
    <message>
        <source>str_display_mode</source>
        <translation>Auto select</translation>
    </message>
    <message>
        <source>str_cast_content</source>
        <translation>Cast content</translation>
    </message>
    <message>
        <source>str_help</source>
        <translation>Help</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Castwell</translation>
    </message>
    <message>
        <source>str_about</source>
        <translation>About</translation>
    </message>
    <message>
        <source>sf_Version %1</source>
        <translation>Software Version: %1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>DialogConfirm</name>
    <message>
        <source>Confirm</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>Comfirm</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>messageBox</name>
    <message>
        <source>Kestro</source>
        <translation>Castwell</translation>
    </message>
    <message>
        <source>str_ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>UpdateMessageDialog</name>
    <message>
        <source>updateTip</source>
        <translation>Update Tip</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>Upgrade</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Tolvane</translation>
    </message>
</context>
<context>
    <name>UpdateProgressDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Updating</source>
        <translation>Updating</translation>
    </message>
    <message>
        <source>CheckingFile</source>
        <translation>Checking File</translation>
    </message>
    <message>
        <source>CheckingFileFailed</source>
        <translation>Check File Failed </translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Tolvane</translation>
    </message>
</context>
<context>
    <name>DialogFreedBack</name>
    <message>
        <source>Feedback</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>str_feedback_tip</source>
        <translation>Please leave your valuable comments
during the use process.</translation>
    </message>
    <message>
        <source>Problem description</source>
        <translation>Problem description</translation>
    </message>
    <message>
        <source>Enterprise information</source>
        <translation>Enterprise information</translation>
    </message>
    <message>
        <source>Contact information</source>
        <translation>Contact information</translation>
    </message>
    <message>
        <source>Please enter your email address or phone number</source>
        <translation>Please enter your email address or phone number</translation>
    </message>
    <message>
        <source>submit</source>
        <translation>Submit</translation>
    </message>
    <message>
        <source>content must not empty</source>
        <translation>Content is empty</translation>
    </message>
    <message>
        <source>upload success</source>
        <translation>Upload success</translation>
    </message>
</context>
<context>
    <name>DialogSendLogFail</name>
    <message>
        <source>Dialog</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>Log sent failed</source>
        <translation>Send failed</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Save log to local</source>
        <translation>Save log</translation>
    </message>
</context>
<context>
    <name>AppListView</name>
    <message>
        <source>Choose a window when casting starts</source>
        <translation>Choose a window when casting starts</translation>
    </message>
</context>
<context>
    <name>UpdateManager</name>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>The update was downloaded, but no package installer could be opened. Install it from:
%1</source>
        <translation>The update was downloaded, but no package installer could be opened. Install it from:
%1</translation>
    </message>
</context>
<context>
    <name>CaptureFailure</name>
    <message>
        <source>Cannot cast: the X display cannot be opened.</source>
        <translation>Cannot cast: the X display cannot be opened.</translation>
    </message>
    <message>
        <source>Cannot cast: this Wayland desktop is not visible through X11.</source>
        <translation>Cannot cast: this Wayland desktop is not visible through X11.</translation>
    </message>
    <message>
        <source>Cannot cast: this desktop offers no screen sharing portal.</source>
        <translation>Cannot cast: this desktop offers no screen sharing portal.</translation>
    </message>
    <message>
        <source>Screen sharing was declined, so nothing is cast.</source>
        <translation>Screen sharing was declined, so nothing is cast.</translation>
    </message>
    <message>
        <source>The desktop ended the screen sharing, so the cast has stopped.</source>
        <translation>The desktop ended the screen sharing, so the cast has stopped.</translation>
    </message>
    <message>
        <source>Cannot cast: the desktop could not share the screen.</source>
        <translation>Cannot cast: the desktop could not share the screen.</translation>
    </message>
    <message>
        <source>This desktop cannot add a virtual monitor: the extended screen is not available.</source>
        <translation>This desktop cannot add a virtual monitor: the extended screen is not available.</translation>
    </message>
</context>
</TS>
