"""Recordings, sweeps and references from Python: the station's files, read back with h5py; Ctrl+C in
the middle of a recording; one writer per output; a preset the disk refuses; the example script."""
import json
import os
import pathlib
import resource
import signal
import subprocess
import sys
import textwrap
import threading
import time

import h5py
import numpy as np
import pytest

import quorin
from conftest import currents_of


def test_a_recording_is_the_stations_hdf5_file(board, workdir):
    board.set_range("10nA")
    assert board.record(workdir / "run.h5", frames=5) == str(workdir / "run.h5")
    with h5py.File(workdir / "run.h5", "r") as f:
        attrs = f.attrs
        assert (attrs["frameCount"], attrs["framesRequested"]) == (5, 5)
        assert (attrs["boardSerial"], attrs["currentRange"], attrs["rangeFactor"], attrs["int0Time"]) == (
            "QS2024A001", "10nA", 4, 400)
        raw = f["frames/raw"][:]
        assert raw.shape == (5, 256, 256)
        assert np.array_equal(f["frames/current"][:], currents_of(raw, 4, 400))
        assert list(np.diff(f["frames/sequence"][:])) == [1] * 4


def test_a_sweep_returns_and_writes_its_statistics(board, workdir):
    board.simulator.scene = "light"
    sweep = board.sweep("TFT_Vbias", start=-10, stop=0, step=5, frames_per_step=2, out=workdir / "sw.h5")
    assert list(sweep["voltage"]) == [-10, -5, 0]
    assert sweep["mean"].shape == sweep["std"].shape == (3, 256, 256)
    with h5py.File(sweep["path"], "r") as f:
        assert f.attrs["frameCount"] == 6
        assert np.array_equal(f["sweep/voltage"][:], sweep["voltage"])
        assert np.array_equal(f["sweep/mean"][:], sweep["mean"])
        current = f["frames/current"][:]
        assert np.allclose(sweep["mean"][1], current[2:4].mean(axis=0), rtol=1e-5)
        assert np.allclose(sweep["std"][1], current[2:4].std(axis=0), rtol=1e-4, atol=1e-5)
    response = sweep["mean"].mean(axis=(1, 2))
    assert response[0] < response[1] < response[2]  # the photocurrent follows the bias
    assert board.voltages["TFT_Vbias"] == 0  # the board holds the last voltage
    assert board.sweep("VGL", start=0, stop=1, step=1)["path"] is None  # without a file


def test_references_write_the_calibration_files_and_give_the_pixel_health(board, workdir):
    board.simulator.scene = "dark"
    written = board.reference("dark")
    assert written == ["Calibration/OFF_calibration.csv", "Calibration/OFF_Current_calibration.csv",
                       "Calibration/references.json"]
    board.simulator.scene = "light"
    board.reference("bright")
    for name in written + ["Calibration/ON_calibration.csv"]:
        assert (workdir / name).stat().st_size > 0
    stamps = json.loads((workdir / "Calibration/references.json").read_text())
    assert set(stamps) == {"Full-OFF", "Full-ON"}
    health = board.pixel_health()
    assert 0 < health["counts"]["defective"] == len(health["defects"]) < 65536
    assert set(health) >= {"counts", "rows", "columns", "thresholds", "panel", "defects"}


UNTIL_INTERRUPTED = textwrap.dedent("""
    import json, sys
    import quorin
    board = quorin.open(simulated=True)
    path = sys.argv[1]
    try:
        if sys.argv[2] == "record":
            board.record(path, frames=100000)
        elif sys.argv[2] == "sweep":
            board.sweep("VGL", start=0, stop=10, step=0.01, frames_per_step=50, out=path)
        else:
            for number, frame in enumerate(board.frames()):
                if number == 3:
                    open(path, "wb").write(b"x" * 2 * 1024 * 1024)  # the frames are coming
    except KeyboardInterrupt:
        print(json.dumps({"interrupted": True, "closed": board.closed}))
""")


# Ctrl+C stops each at the next frame; a file being written is closed valid with the frames it got.
@pytest.mark.parametrize("call", ["record", "sweep", "frames"])
def test_ctrl_c_ends_a_call_with_its_file_valid(workdir, call):
    path = workdir / "run.h5"
    child = subprocess.Popen([sys.executable, "-c", UNTIL_INTERRUPTED, str(path), call],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    deadline = time.monotonic() + 60
    while (not path.exists() or path.stat().st_size < 3 * 512 * 1024) and time.monotonic() < deadline:
        time.sleep(0.02)  # a few frames are in: 512 KiB of codes and currents each
    child.send_signal(signal.SIGINT)
    out, err = child.communicate(timeout=60)
    assert child.returncode == 0, err
    assert json.loads(out) == {"interrupted": True, "closed": False}  # and nothing else on stdout
    if call == "frames":
        return
    with h5py.File(path, "r") as f:
        frames = int(f.attrs["frameCount"])
        assert frames >= 2
        raw = f["frames/raw"][:]
        assert raw.shape[0] == frames
        assert np.array_equal(f["frames/current"][:], currents_of(raw, f.attrs["rangeFactor"], f.attrs["int0Time"]))


def test_a_lost_board_ends_a_recording_with_its_file_valid(board, workdir):
    def unplug_soon():
        time.sleep(0.3)
        board.simulator.unplug()

    threading.Thread(target=unplug_soon).start()
    with pytest.raises(quorin.BoardLost, match="^Lost connection to the board$"):
        board.record(workdir / "lost.h5", frames=100000)
    with h5py.File(workdir / "lost.h5", "r") as f:
        assert 1 <= f.attrs["frameCount"] == f["frames/raw"].shape[0]


def test_the_example_plots_a_sweep(workdir):
    example = pathlib.Path(os.environ.get("QUORIN_EXAMPLES", pathlib.Path(__file__).parents[2] / "examples"))
    subprocess.run([sys.executable, example / "sweep_plot.py", "bias.png", "--h5", "bias.h5"], check=True,
                   timeout=120)
    assert (workdir / "bias.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    with h5py.File(workdir / "bias.h5", "r") as f:
        assert list(f["sweep/voltage"][:]) == [-10, -8, -6, -4, -2, 0]


# One writer per output: a recording another program is writing is refused untouched, and one killed
# outright locks nothing.
def test_a_second_writer_is_refused_and_a_killed_one_locks_nothing(board, workdir):
    path = workdir / "run.h5"
    child = subprocess.Popen([sys.executable, "-c", UNTIL_INTERRUPTED, str(path), "record"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    deadline = time.monotonic() + 60
    while (not path.exists() or path.stat().st_size < 3 * 512 * 1024) and time.monotonic() < deadline:
        time.sleep(0.02)
    taken = f"^{path} is being written by another program$"
    with pytest.raises(OSError, match=taken):
        board.record(path, frames=1)
    with pytest.raises(OSError, match=taken):
        board.sweep("VGL", start=0, stop=1, step=1, frames_per_step=1, out=path)
    child.kill()
    child.communicate(timeout=60)
    board.record(path, frames=2)
    with h5py.File(path, "r") as f:
        assert f.attrs["frameCount"] == 2


# A full disk: the earlier preset stays byte for byte and the failure names the file.
def test_a_preset_the_disk_refuses_leaves_the_earlier_one(board, workdir):
    preset = workdir / "lab.json"
    preset.write_text("the earlier preset\n")
    limits = resource.getrlimit(resource.RLIMIT_FSIZE)
    handler = signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (256, limits[1]))  # less than a preset
    try:
        with pytest.raises(OSError, match=f"^Cannot write {preset}: "):
            board.save_preset(preset)
    finally:
        resource.setrlimit(resource.RLIMIT_FSIZE, limits)
        signal.signal(signal.SIGXFSZ, handler)
    assert preset.read_text() == "the earlier preset\n"
    assert os.listdir(workdir) == ["lab.json"]
