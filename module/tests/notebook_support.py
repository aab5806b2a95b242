"""Real kernel processes for the notebook tests: Jupyter's folders kept in a temporary place,
kernels started by jupyter_client, and cells run with every message they caused, stamped
with the time it arrived."""
import os
import subprocess
import sys
import time
from dataclasses import dataclass, field
from typing import List

import pytest
from jupyter_client.manager import start_new_kernel

# Where the tests' Jupyter and IPython keep their files: never the user's HOME.
JUPYTER_VARIABLES = ("JUPYTER_DATA_DIR", "JUPYTER_RUNTIME_DIR", "JUPYTER_CONFIG_DIR",
                     "IPYTHONDIR")


@pytest.fixture(scope="module")
def jupyter_dirs(tmp_path_factory):
    """Jupyter's data, runtime and config folders and IPython's, all temporary, with the
    Octave kernelspec installed there by its own install command."""
    root = tmp_path_factory.mktemp("jupyter")
    with pytest.MonkeyPatch.context() as patch:
        for variable in JUPYTER_VARIABLES:
            patch.setenv(variable, str(root / variable.lower()))
        patch.delenv("JUPYTER_PATH", raising=False)
        # The kernels' debugger noise about frozen modules is of no concern here.
        patch.setenv("PYDEVD_DISABLE_FILE_VALIDATION", "1")
        subprocess.run([sys.executable, "-m", "tellurix_kernel", "install", "--user"],
                       check=True, capture_output=True, stdin=subprocess.DEVNULL)
        yield root


@dataclass
class Message:
    at: float       # wall-clock time it arrived here
    type: str
    content: dict


@dataclass
class CellRun:
    """What a cell caused: its IOPub messages, each with the time it arrived, and its reply
    with the time the kernel sent it (both wall-clock, one machine)."""
    reply: dict
    replied_at: float
    messages: List[Message] = field(default_factory=list)

    def of_type(self, kind) -> List[Message]:
        return [m for m in self.messages if m.type == kind]

    def text(self, stream="stdout") -> str:
        return "".join(m.content["text"] for m in self.of_type("stream")
                       if m.content["name"] == stream)


class RunningKernel:
    """A kernel process started by jupyter_client, and a blocking client on it."""

    def __init__(self, name: str):
        self.name = name
        self.manager, self.client = start_new_kernel(kernel_name=name, startup_timeout=90)

    def send(self, code: str) -> str:
        return self.client.execute(code)

    def collect(self, msg_id: str, timeout: float = 60) -> CellRun:
        """Reads the cell's IOPub messages as they come, up to the idle status, then its reply."""
        deadline = time.monotonic() + timeout
        messages = []
        while True:
            message = self.client.get_iopub_msg(timeout=max(0.1, deadline - time.monotonic()))
            if message["parent_header"].get("msg_id") != msg_id:
                continue
            messages.append(Message(time.time(), message["msg_type"], message["content"]))
            if message["msg_type"] == "status" and message["content"]["execution_state"] == "idle":
                break
        while True:  # the reply went out before the idle status
            reply = self.client.get_shell_msg(timeout=max(0.1, deadline - time.monotonic()))
            if reply["parent_header"].get("msg_id") == msg_id:
                break
        if reply["content"]["status"] == "error":
            self.wait_until_done_aborting()
        return CellRun(reply["content"], reply["header"]["date"].timestamp(), messages)

    def wait_until_done_aborting(self) -> None:
        """After a cell fails, ipykernel answers every execute request with "aborted" until it
        has handled the end-of-aborting event it queues behind the failed cell, a moment after
        the reply and the idle status went out. A person's next cell comes long after that; a
        test's comes at once, and on a loaded machine it would be aborted. A kernel_info
        request is answered even while aborting, and only after the event is queued, so its
        reply means the next cell will run."""
        self.request("kernel_info_request")

    def run(self, code: str, timeout: float = 60) -> CellRun:
        return self.collect(self.send(code), timeout)

    def request(self, kind: str, timeout: float = 30, **content) -> dict:
        """A shell request other than execute; its reply's content."""
        message = self.client.session.msg(kind, content)
        self.client.shell_channel.send(message)
        while True:
            reply = self.client.get_shell_msg(timeout=timeout)
            if reply["parent_header"].get("msg_id") == message["header"]["msg_id"]:
                return reply["content"]

    def interrupt_by_message(self) -> None:
        """An interrupt_request on the control channel, as a frontend sends one."""
        message = self.client.session.msg("interrupt_request", {})
        self.client.control_channel.send(message)

    def stop(self) -> None:
        self.client.stop_channels()
        if self.manager.is_alive():
            self.manager.shutdown_kernel(now=False)
        self.manager.cleanup_resources()


@pytest.fixture
def kernel_factory(jupyter_dirs):
    """Starts kernels by kernelspec name; every one is shut down at the test's end."""
    started = []

    def start(name: str) -> RunningKernel:
        kernel = RunningKernel(name)
        started.append(kernel)
        return kernel

    yield start
    for kernel in started:
        kernel.stop()


def wait_for(condition, seconds=10.0):
    """True once condition() holds, False if it never did within the time."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def threads_running(pid):
    """The threads of pid not yet ended. A killed process with several threads shows its main
    thread as a zombie while the others are still ending, and its pipes stay open until the
    last one has."""
    # A task that ends while it is read gives ENOENT or ESRCH: either way it is not running.
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except (FileNotFoundError, ProcessLookupError):
        return []
    running = []
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/stat") as stat:
                if stat.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X"):
                    running.append(int(task))
        except (FileNotFoundError, ProcessLookupError):
            pass
    return running

