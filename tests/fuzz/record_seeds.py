"""Runs the receiver simulator and the client with a recording relay between
them and writes the receiver's bytes as fuzz seeds (see record-seeds.sh).

The simulator listens on 127.0.93.2, the relay on 127.0.93.3 forwards every TCP
channel the client opens and keeps what comes back. Discovery and the control
text channel are asked directly with the client's own request bytes."""
import os
import re
import shutil
import socket
import subprocess
import sys
import threading
import time

SIM, RELAY = "127.0.93.2", "127.0.93.3"
SESSION, VIDEO, HEARTBEAT, CONTROL, COMMAND = 51040, 51030, 51060, 52020, 52030
TEXT, DISCOVERY = 8121, 48689

bin_dir, seeds = sys.argv[1], sys.argv[2]

# Touch, text (with a surrogate pair), key, and both mouse forms.
CONTROL_SCRIPT = "; ".join([
    "wait 1500",
    "02000384021c0000", "020403e802580000", "0202040003000000", "0205041003100000", "0203000000000000",
    "0300000000000041", "030000000000d83d", "030000000000de00",
    "040100000000ff0d", "040000000000ff0d",
    "0501020001000000", "0500020001000000", "0508000000000005", "0510000000000002",
    "0600200110010000", "0603000000007800", "0604200110010000", "0608200110010000",
    "0200038403", "1c0000" + "0201000000000000",
])

RUNS = [
    ["--heartbeat-command", "768", "--mirror-command", "STOP_MIRROR", "--mirror-command-after", "4000",
     "--control-script", CONTROL_SCRIPT],
    ["--heartbeat-command", '"769"', "--heartbeat-command-after", "2", "--fault", "two-word-reason",
     "--fault", "no-mouse-port", "--mirror-command", "INTERRUPT_MIRROR", "--mirror-command-after", "3000"],
    ["--heartbeat-command", "770", "--fault", "data-port-0", "--fault", "big-body"],
]


class Relay:
    """Forwards RELAY:port to SIM:port and keeps the bytes coming back, one
    list of reads per connection."""

    def __init__(self, port):
        self.port = port
        self.connections = []
        self.server = socket.create_server((RELAY, port), reuse_port=False)
        self.server.settimeout(0.2)
        self.stopped = False
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while not self.stopped:
            try:
                client, _ = self.server.accept()
            except socket.timeout:
                continue
            except OSError:
                break
            try:
                upstream = socket.create_connection((SIM, self.port))
            except OSError:
                client.close()
                continue
            reads = []
            self.connections.append(reads)
            threading.Thread(target=self.pump, args=(client, upstream, None), daemon=True).start()
            threading.Thread(target=self.pump, args=(upstream, client, reads), daemon=True).start()

    @staticmethod
    def pump(source, target, reads):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                if reads is not None:
                    reads.append(data)
                target.sendall(data)
        except OSError:
            pass
        for s in (source, target):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def stop(self):
        self.stopped = True
        self.server.close()

    def streams(self):
        return [b"".join(reads) for reads in self.connections if reads]


def start_simulator(extra):
    sim = subprocess.Popen([os.path.join(bin_dir, "castwell-receiver-sim"), "--bind", SIM,
                            "--receiver-name", "Living Room", "--flags", "240", "--receivers", "1",
                            "--malformed-replies", "--server-info", '{"name":"Living Room","version":"2.1"}']
                           + extra, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    if sim.stdout.readline().strip() != "ready":
        sim.kill()
        sys.exit("the simulator did not start")
    return sim


def replies(stream):
    """The RTSP replies of a stream, each with its body."""
    out = []
    while stream:
        end = stream.find(b"\r\n\r\n")
        if end < 0:
            break
        head = stream[:end + 4]
        m = re.search(rb"Content-Length: *(\d+)", head)
        size = len(head) + (int(m.group(1)) if m else 0)
        out.append(stream[:size])
        stream = stream[size:]
    return out


collected = {name: [] for name in
             ("replyreader", "audiosetup", "heartbeat", "mirrorcommand", "control", "discovery", "controltext",
              "preview", "serverinfo")}


def keep(name, data):
    if data and data not in collected[name]:
        collected[name].append(data)


def record_cast(relays, extra):
    for relay in relays.values():
        relay.connections = []
    sim = start_simulator(extra)
    try:
        subprocess.run([os.path.join(bin_dir, "castwell-cast"), "--receiver", RELAY, "--heartbeat", "--seconds", "6"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        time.sleep(0.5)
    finally:
        sim.terminate()
        sim.wait()

    for stream in relays[SESSION].streams():
        keep("replyreader", b"\x03\xff" + stream)
        for reply in replies(stream):
            keep("replyreader", b"\x00\xff" + reply)
            body = reply[reply.find(b"\r\n\r\n") + 4:]
            if body.startswith(b"bplist"):
                keep("audiosetup", body)
    for stream in relays[HEARTBEAT].streams():
        keep("heartbeat", b"\x05" + stream[:4096])
        for reply in replies(stream):
            keep("heartbeat", b"\x00" + reply)
            keep("replyreader", b"\x01\xff" + reply)
    for stream in relays[COMMAND].streams():
        keep("mirrorcommand", b"\x00" + stream)
        keep("mirrorcommand", b"\x02" + stream)
    for stream in relays[CONTROL].streams():
        # 1920 x 1080 at 0,0; 1366 x 768 extended, read in small pieces.
        keep("control", b"\x00\x07\x80\x04\x38\x00\x00\x00" + stream)
        keep("control", b"\x03\x05\x56\x03\x00\x00\x00\x01" + stream)


def record_discovery_and_text():
    sim = start_simulator(["--preview", "64x48", "--preview-fragment", "200"])
    try:
        ask_discovery_and_text()
    finally:
        sim.terminate()
        sim.wait()
    # The server information of a receiver that names its OPS, and of one
    # that does not.
    for info in ('{"status":"union","ops_ip":"192.168.10.20","name":"Board"}', '{"status":"normal","ops_ip":""}'):
        sim = start_simulator(["--server-info", info])
        try:
            with socket.create_connection((SIM, TEXT)) as text:
                text.settimeout(1.0)
                text.sendall(b"getserverinfo\r\nwindows\r\n")
                keep("serverinfo", text.recv(65536))
        finally:
            sim.terminate()
            sim.wait()


def ask_discovery_and_text():
    probe = bytearray(50)
    probe[15] = 13
    probe[20:33] = b"Brivano318Lux"
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind((RELAY, 0))
    udp.settimeout(1.0)
    udp.sendto(bytes(probe), (SIM, DISCOVERY))
    try:
        while True:
            datagram, _ = udp.recvfrom(65536)
            keep("discovery", b"\x00" + datagram)
            keep("discovery", b"\x01" + datagram)
    except socket.timeout:
        pass
    # Three screen pictures in a row, as the preview reads them: each
    # datagram after its two-byte length.
    capture = bytearray(50)
    capture[3] = 26
    capture[15] = 12
    capture[20:32] = b"getScreenCap"
    pictures = b""
    for _ in range(3):
        udp.sendto(bytes(capture), (SIM, DISCOVERY))
        try:
            while True:
                datagram, _ = udp.recvfrom(65536)
                pictures += len(datagram).to_bytes(2, "big") + datagram
        except socket.timeout:
            pass
    keep("preview", pictures)
    keep("preview", pictures[:len(pictures) // 2])
    for request in (b"GETPASSWORDCONFIG\r\ncastwell-pc\r\n", b"CHECKPASSWORD\r\n1234\r\n\r\n",
                    b"getserverinfo\r\nwindows\r\n"):
        with socket.create_connection((SIM, TEXT)) as text:
            text.settimeout(1.0)
            text.sendall(request)
            try:
                keep("controltext", text.recv(65536))
            except socket.timeout:
                pass


relays = {port: Relay(port) for port in (SESSION, VIDEO, HEARTBEAT, CONTROL, COMMAND)}
for run in RUNS:
    record_cast(relays, run)
for relay in relays.values():
    relay.stop()
record_discovery_and_text()

for name, inputs in collected.items():
    folder = os.path.join(seeds, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for i, data in enumerate(inputs):
        with open(os.path.join(folder, "%02d" % i), "wb") as f:
            f.write(data)
    print("%-14s %d seeds" % (name, len(inputs)))
    if not inputs:
        sys.exit("nothing recorded for " + name)
