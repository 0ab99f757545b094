// The parts of a demo installation, each filling its tables (or files) in turn. Order matters:
// the recorder rows come first, since settings, calls and messages refer to them.
#pragma once

#include "db/demo/demo_context.h"
#include "server/core/result.h"

namespace vakor::demo {

// Recorder servers with storage paths, storage locations, cards and the 24 channels.
Status seedRecorder(DemoContext& context);
// Accounts admin/admin, operator/operator and the inactive former/former.
Status seedUsers(DemoContext& context);
// A few thousand persons and companies with their numbers.
Status seedPhoneBook(DemoContext& context);
// Framework definitions and labels, installation-wide settings, call-center inputs with their
// parameters and patterns, IVR settings, IMS versions and the framework cache.
Status seedSettings(DemoContext& context);
// The call tables over the last two years, and the call-center messages of recorded calls.
Status seedCalls(DemoContext& context);
// The call-center messages of calls nobody recorded (after seedCalls, whose message numbering
// they continue).
Status seedMessages(DemoContext& context);
// The pool of distinct recordings on each share, and the files of the calls that have one,
// linked to them.
Status writeRecordings(DemoContext& context);
// Config/VakorServer.xml and Config/vakor_cipher.key.
Status writeInstallationFiles(DemoContext& context);

}  // namespace vakor::demo
