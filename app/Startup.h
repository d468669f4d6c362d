// The program's start: the classes its forms are read with, the hooks the
// lower layers leave to the program, and the run of the logon window.
#pragma once

// Makes the classes of every unit whose forms the program builds known to
// form descriptions.
void RegisterVeltraneClasses();
// Connects what the access layer and the datasets leave open to the user's
// screen: message boxes, the busy cursor, debug texts and exceptions.
void InstallVeltraneHooks();
// Tells the user, one box each, of a settings file found damaged: which file,
// where the old one was kept, and that settings start afresh.
void TellDamagedSettings();
// Sets the application title, tells of damaged settings, creates the logon
// window as the main form and runs the message loop until it ends; answers
// the exit code.
int RunVeltrane();
