// Setting up the user's sample: the database under the user's data folder, the
// alias VELTRANE that names it, the program's stored connection and report
// folder. What the user already has is never replaced.
#pragma once

#include "platform/System.h"

#include <iosfwd>

constexpr const char* SampleAlias = "VELTRANE";
// Past this age "Orders in period" finds little with the default dates.
constexpr Integer SampleStaleDays = 60;

// $XDG_DATA_HOME/veltrane, else ~/.local/share/veltrane.
String SampleDataDirectory();
// The user's sample: SampleDataDirectory() + "/sample".
String SampleDirectory();

struct TSampleInstallOptions {
  TDateTime Today = 0;  // the anchor day of a sample made now
  bool Reset = false;   // move the old sample aside and make a new one
};

// Makes the sample when it is missing (or Reset), adds the alias when missing,
// writes the connection values when "DatabaseName" is missing and the report
// folder when "ReportDir" is missing, then tells the logons. Reports each step
// to Out; raises Exception when a step fails.
void InstallSample(const TSampleInstallOptions& Options, std::ostream& Out);
