// The body of the audio SETUP reply: a binary property list with the ports.
#include "SessionPlist.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const AudioSetupPorts ports = parseAudioSetupReply(input.rest());
    for (const int port : {ports.dataPort, ports.controlPort, ports.mousePort})
        FUZZ_CHECK(port >= -1 && port <= 65535);
    return 0;
}
