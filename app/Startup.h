// The program's start: the classes its forms are read with, the hooks the
// lower layers leave to the program, and the run of the logon window.
#pragma once

#include "platform/System.h"

// Makes the classes of every unit whose forms the program builds known to
// form descriptions.
void RegisterVeltraneClasses();
// Connects what the access layer and the datasets leave open to the user's
// screen: message boxes, the busy cursor, debug texts and exceptions.
void InstallVeltraneHooks();
// Tells the user, one box each, of a settings file found damaged: which file,
// where the old one was kept, and that settings start afresh.
void TellDamagedSettings();
// Tells the user, in a box, when the settings just written (What: "The
// connection", say) could not be saved: they last until the program ends, and
// the box names the folder to mend. Answers whether it told.
bool TellSettingsNotSaved(const String& What);
// As the program ends: writes the settings a full disk kept from their file,
// and tells the user when that still fails, with Retry and Cancel.
void SaveSettingsAtExit();
// Sets the application title, tells of damaged settings, creates the logon
// window as the main form, runs the message loop until it ends and saves the
// settings not yet saved; answers the exit code.
int RunVeltrane();
