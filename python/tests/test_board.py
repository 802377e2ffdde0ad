"""Boards from Python: opening, settings read back, presets, argument checks and errors."""
import json
import os
import subprocess
import sys
import textwrap

import pytest

import quorin


def test_a_board_opens_with_what_it_holds_and_takes_settings(board):
    assert quorin.list_boards(simulated=True) == [
        ("QS2024A001", "Quorin board (simulated)"),
        ("QS2024A002", "Quorin board (simulated)"),
    ]
    assert (board.serial, board.range, board.chip) == ("QS2024A001", "150nA", "A")
    assert (board.range_factor, board.integration_time_us) == (25, 166)
    assert set(board.voltages) == set(quorin.CHANNELS) and len(quorin.CHANNELS) == 16

    board.set_range("10nA")
    board.set_chip("Type B")
    board.set_voltage("TFT_Vbias", 0.5)
    assert (board.range, board.chip) == ("10nA", "B")
    assert (board.range_factor, board.integration_time_us) == (4, 400)
    assert board.voltages["TFT_Vbias"] == pytest.approx(0.5, abs=1e-3)
    # the metadata writes volts as a person would, to 6 significant digits
    assert board.metadata["dac_TFT_Vbias"] == pytest.approx(board.voltages["TFT_Vbias"], abs=1e-5)


def test_a_saved_preset_gives_another_board_the_same_settings(boards, workdir):
    with quorin.open(boards[0], simulated=True) as first:
        first.set_chip("B")
        first.set_range("1nA")
        first.set_voltage("VGL", -7.25)
        saved = first.save_preset(workdir / "lab.json")
        held = first.voltages
    assert json.loads(open(saved).read())["currentRange"] == "1nA"
    with quorin.open(boards[1], simulated=True) as second:
        second.load_preset(saved)
        assert (second.range, second.chip, second.voltages) == ("1nA", "B", held)


@pytest.mark.parametrize(
    "call, argument",
    [
        (lambda b: b.set_range("150"), "range"),
        (lambda b: b.set_chip("C"), "chip"),
        (lambda b: b.set_voltage("VBIAS", 0), "channel"),
        (lambda b: b.set_voltage("VGL", 25), "volts"),
        (lambda b: b.frames(-1), "count"),
        (lambda b: b.frames(3, queue=0), "queue"),
        (lambda b: b.grab(timeout=0), "timeout"),
        (lambda b: b.record("r.h5", frames=0), "frames"),
        (lambda b: b.sweep("VGL", 0, 1, 0), "step"),
        (lambda b: b.sweep("VGL", 0, 30, 1), "stop"),
        (lambda b: b.sweep("VGL", 0, 1, 1e-5), "step"),
        (lambda b: b.sweep("VGL", 0, 1, 0.5, frames_per_step=0), "frames_per_step"),
        (lambda b: b.reference("grey"), "kind"),
    ],
)
def test_bad_arguments_are_refused_naming_them(board, call, argument):
    with pytest.raises(ValueError, match=f"^{argument}: "):
        call(board)
    assert board.range == "150nA"  # nothing reached the board


def test_failures_raise_the_stations_words(board, workdir):
    with pytest.raises(quorin.BoardNotFound, match="^No board with serial QS9$"):
        quorin.open("QS9", simulated=True)
    with pytest.raises(ValueError, match="^scene: only with simulated=True"):
        quorin.open(scene="dark")
    with pytest.raises(quorin.BoardError, match="^Close the simulated boards first$"):
        quorin.list_boards()
    with pytest.raises(quorin.BoardError, match="^No defect map"):
        board.pixel_health()
    with pytest.raises(OSError, match="^Cannot read missing.json"):
        board.load_preset("missing.json")
    (workdir / "bad.json").write_text('{"chipType": "Type C"}')
    with pytest.raises(ValueError, match=r'^path: Cannot load bad.json: chipType: expected "Type A" or "Type B"'):
        board.load_preset("bad.json")
    with pytest.raises(OSError, match="^Cannot write nowhere/r.h5"):
        board.record("nowhere/r.h5", frames=1)
    board.close()
    with pytest.raises(quorin.BoardError, match="^The board is closed$"):
        board.set_range("10nA")


def test_everything_public_has_a_docstring():
    public = [getattr(quorin, name) for name in dir(quorin) if not name.startswith("_")]
    for thing in [quorin] + public + [getattr(quorin.Board, name) for name in dir(quorin.Board) if not name.startswith("_")]:
        if callable(thing) or isinstance(thing, property) or thing is quorin:
            assert (thing.__doc__ or "").strip(), thing


IN_AN_EVENT_LOOP = textwrap.dedent("""
    from PyQt5.QtCore import QCoreApplication, QTimer
    import quorin
    app = QCoreApplication([])
    taken = []
    def work():
        with quorin.open(simulated=True) as board:
            taken.extend(board.frames(3))
        app.quit()
    QTimer.singleShot(0, work)
    app.exec_()
    print(len(taken))
""")


def test_a_running_qt_event_loop_is_used_as_it_is():
    run = subprocess.run([sys.executable, "-c", IN_AN_EVENT_LOOP], capture_output=True, text=True, timeout=60,
                         env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})
    assert (run.returncode, run.stdout) == (0, "3\n"), run.stderr


def test_the_interpreter_keeps_its_number_locale():
    code = "import locale, quorin; quorin.list_boards(simulated=True); print(locale.setlocale(locale.LC_NUMERIC))"
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60,
                         env={**os.environ, "LC_ALL": "de_DE.UTF-8"})
    assert run.stdout == "C\n", run.stderr
