// The body of the audio SETUP reply: a binary property list with the ports.
// Run with a memory limit (see run.sh): a list that makes libplist expand
// shared references must be refused before libplist sees it.
#include "SessionPlist.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const AudioSetupPorts ports = parseAudioSetupReply(input.rest());
    for (const int port : {ports.dataPort, ports.controlPort, ports.mousePort})
        FUZZ_CHECK(port >= -1 && port <= 65535);
    if (!ports.problem.isEmpty())
        FUZZ_CHECK(ports.dataPort == -1 && ports.controlPort == -1 && ports.mousePort == -1);
    return 0;
}
