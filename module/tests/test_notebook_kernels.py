"""Octave in notebooks, through real kernel processes started by jupyter_client: the tellurix
Octave kernel running cells as they are, and IPython's own kernel running them through the
%%octave magic. Both stream output while a cell runs, show figures as PNG, report errors with
Octave's identifier and go on, keep the workspace across an interrupt, and leave no engine
server behind however the kernel ends."""
import base64
import os
import signal
import time

import numpy as np
import pytest

from conftest import process_running, wait_until_gone
from notebook_support import (RunningKernel, jupyter_dirs, kernel_factory,  # noqa: F401 (fixtures)
                              threads_running, wait_for)
from plot_pictures import reddish, rgb, size

# How each kernel is given Octave code: the Octave kernel as it is, IPython's through the magic.
KERNELS = {
    "tellurix-octave": ("", lambda code: code),
    "python3": ("%load_ext tellurix_magics", lambda code: "%%octave\n" + code),
}


def start(kernel_factory, name):
    kernel = kernel_factory(name)
    setup, _ = KERNELS[name]
    if setup:
        assert kernel.run(setup).reply["status"] == "ok"
    return kernel


@pytest.fixture(scope="module", params=sorted(KERNELS))
def notebook(request, jupyter_dirs):
    """One kernel of each kind for the file, and how to turn Octave code into its cell."""
    kernel = RunningKernel(request.param)
    try:
        setup, cell = KERNELS[request.param]
        if setup:
            assert kernel.run(setup).reply["status"] == "ok"
        yield kernel, cell
    finally:
        kernel.stop()


def octave_pid(kernel, cell):
    """The process id of the engine server behind the kernel's session."""
    run = kernel.run(cell("printf('%d\\n', getpid());"))
    return int(run.text())


def test_output_streams_while_the_cell_runs(notebook):
    kernel, cell = notebook
    run = kernel.run(cell("for k = 1:4, printf('step %d\\n', k); pause(0.4); end"))
    assert run.reply["status"] == "ok"
    assert run.text() == "".join(f"step {k}\n" for k in range(1, 5))
    first = next(m for m in run.of_type("stream") if "step 1" in m.content["text"])
    # Printed 1.6 s before the cell's end; held until the end it would come after the reply.
    assert run.replied_at - first.at > 0.6
    assert len(run.of_type("stream")) >= 3


def test_plot_shows_as_png_with_the_figure_drawn(notebook):
    kernel, cell = notebook
    run = kernel.run(cell(
        "figure('position', [0 0 400 300]); axes('position', [0 0 1 1]);"
        "plot([0 1], [0.25 0.25], 'r', 'linewidth', 4); axis([0 1 0 1]); axis off;"))
    assert run.reply["status"] == "ok"
    (shown,) = run.of_type("display_data")
    png = base64.b64decode(shown.content["data"]["image/png"])
    assert size(png) == (400, 300)
    pixels = rgb(png)
    rows = np.flatnonzero(reddish(pixels).any(axis=1))
    assert rows.size and abs(rows.mean() - 0.75 * 300) < 6  # the line at a quarter height
    assert reddish(pixels).any(axis=0).sum() > 0.9 * 400
    # Shown once: the next cell draws nothing and shows nothing.
    assert kernel.run(cell("x = 1;")).of_type("display_data") == []


def test_error_names_the_identifier_and_the_next_cell_runs(notebook):
    kernel, cell = notebook
    run = kernel.run(cell("disp('before'); error('tellurix:test', 'it broke at %d', 7)"))
    assert run.reply["status"] == "error"
    assert run.text() == "before\n"
    shown = "\n".join(run.reply["traceback"])
    assert "it broke at 7" in shown and "tellurix:test" in shown
    assert "Traceback" not in shown and ".py" not in shown  # one short line, no Python frames
    (error,) = run.of_type("error")
    assert error.content["traceback"] == run.reply["traceback"]
    after = kernel.run(cell("after = 41 + 1; disp(after)"))
    assert after.reply["status"] == "ok" and after.text() == "42\n"


INTERRUPTS = {
    "interrupt_request": lambda kernel: kernel.interrupt_by_message(),
    "signal from the manager": lambda kernel: kernel.manager.interrupt_kernel(),
}


@pytest.mark.parametrize("how", sorted(INTERRUPTS))
def test_interrupt_ends_the_cell_within_a_second_and_keeps_the_workspace(notebook, how):
    kernel, cell = notebook
    msg_id = kernel.send(cell("kept = 17; printf('waiting\\n'); pause(30)"))
    # Interrupts once the statement shows it runs.
    while True:
        message = kernel.client.get_iopub_msg(timeout=30)
        if (message["parent_header"].get("msg_id") == msg_id and message["msg_type"] == "stream"
                and "waiting" in message["content"]["text"]):
            break
    interrupted = time.time()
    INTERRUPTS[how](kernel)
    run = kernel.collect(msg_id)
    assert run.reply["status"] == "error"
    assert "Interrupt" in run.reply["ename"]
    assert run.replied_at - interrupted < 1.0
    after = kernel.run(cell("disp(kept + 1)"))
    assert after.reply["status"] == "ok" and after.text() == "18\n"


ENDINGS = {
    "shutdown": lambda kernel: kernel.manager.shutdown_kernel(now=False),
    "killed mid-cell and restarted": lambda kernel: kernel.manager.restart_kernel(now=True),
}


@pytest.mark.parametrize("ending", sorted(ENDINGS))
@pytest.mark.parametrize("name", sorted(KERNELS))
def test_no_engine_server_outlives_its_kernel(kernel_factory, name, ending):
    kernel = start(kernel_factory, name)
    _, cell = KERNELS[name]
    server = octave_pid(kernel, cell)
    assert process_running(server)
    kernel.send(cell("pause(30)"))
    time.sleep(0.5)  # the pause is running
    ENDINGS[ending](kernel)
    assert wait_until_gone([server]) == []
    if ending == "killed mid-cell and restarted":
        kernel.client.wait_for_ready(timeout=60)
        if KERNELS[name][0]:
            assert kernel.run(KERNELS[name][0]).reply["status"] == "ok"
        assert octave_pid(kernel, cell) != server  # the new kernel has its own session


def test_a_session_that_died_is_replaced_at_the_next_cell(notebook):
    kernel, cell = notebook
    kernel.run(cell("lost = 1;"))
    server = octave_pid(kernel, cell)
    os.kill(server, signal.SIGKILL)
    assert wait_for(lambda: threads_running(server) == [])
    # The next cell runs in a new session, and says the old workspace is gone.
    again = kernel.run(cell("disp(exist('lost'))"))
    assert again.reply["status"] == "ok" and again.text() == "0\n", again
    assert "workspace is lost" in again.text("stderr")
    assert octave_pid(kernel, cell) != server
    assert kernel.run(cell("x = 1;")).text("stderr") == ""
