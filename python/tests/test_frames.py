"""Frames in Python: numpy arrays that own or pin their memory and never change, converted with the
frame's own conversion; an iterator of every frame that counts what it had no room for; the
interpreter free while a frame is waited for; two boards at once."""
import threading
import time

import numpy as np
import pytest

import quorin
from conftest import currents_of


def test_a_frame_is_numpy_arrays_converted_with_its_own_conversion(board):
    frame = board.grab()
    assert frame.raw.shape == frame.current.shape == (256, 256)
    assert (frame.raw.dtype, frame.current.dtype) == (np.uint32, np.float32)
    assert abs(frame.time - time.time()) < 5
    meta = frame.metadata
    assert (meta["boardSerial"], meta["currentRange"], meta["chipType"]) == ("QS2024A001", "150nA", "Type A")
    assert np.array_equal(frame.current, currents_of(frame.raw, meta["rangeFactor"], meta["int0Time"]))

    board.set_range("10nA")
    after = board.grab()
    assert (after.metadata["rangeFactor"], after.metadata["int0Time"]) == (4, 400)
    assert np.array_equal(after.current, currents_of(after.raw, 4, 400))
    # The earlier frame still says what it was taken with.
    assert (frame.metadata["rangeFactor"], frame.metadata["int0Time"]) == (25, 166)


def test_a_frame_never_changes_and_its_arrays_outlive_it(board):
    frame = board.grab()
    raw, current = frame.raw, frame.current
    kept = raw.copy(), current.copy()
    assert raw is frame.raw and not raw.flags.writeable and not current.flags.writeable
    with pytest.raises(ValueError):
        raw[0, 0] = 1
    del frame
    for _ in board.frames(10):  # the capture goes on, and new frames never land in old memory
        pass
    assert np.array_equal(raw, kept[0]) and np.array_equal(current, kept[1])


def test_frames_come_in_order_and_a_full_queue_is_counted_never_silent(board):
    every = board.frames(15)
    sequences = [f.sequence for f in every]
    assert sequences == list(range(sequences[0], sequences[0] + 15))
    assert (every.received, every.skipped) == (15, 0)

    with board.frames(None, queue=2) as behind:
        first = next(behind)
        time.sleep(0.5)  # Python falls behind: the capture goes on without waiting
        taken = [first] + [next(behind) for _ in range(4)]
        assert behind.skipped > 0
        gaps = sum(b.sequence - a.sequence - 1 for a, b in zip(taken, taken[1:]))
        assert gaps == behind.skipped


def test_a_setting_inside_the_frame_loop_pauses_the_capture_and_later_frames_carry_it(board):
    volts = []
    for number, frame in enumerate(board.frames(6)):
        volts.append(frame.metadata["dac_TFT_Vbias"])
        if number == 2:
            board.set_voltage("TFT_Vbias", 1.0)
    assert volts[:3] == [0.0] * 3 and volts[-1] == pytest.approx(1.0, abs=1e-3)


def test_a_python_thread_keeps_running_while_frames_are_waited_for(boards):
    with quorin.open(simulated=True) as paced:  # 9 frames/s: most of the time goes to waiting
        counted = 0
        running = True

        def count():
            nonlocal counted
            while running:
                counted += 1

        counter = threading.Thread(target=count)
        counter.start()
        try:
            start = time.monotonic()
            frames = list(paced.frames(4))
            waited = time.monotonic() - start
        finally:
            running = False
            counter.join()
    assert len(frames) == 4 and waited > 0.2
    assert counted > 100000 * waited  # the counter ran most of the wait, not in scraps between frames


def test_two_boards_capture_at_once_each_with_its_own_settings(boards):
    with quorin.open(boards[0], simulated=True) as first, quorin.open(boards[1], simulated=True) as second:
        for board in first, second:
            board.simulator.set_unlimited_pace()
        second.set_range("10nA")
        taken = {}

        def take(board):
            taken[board.serial] = list(board.frames(10))

        threads = [threading.Thread(target=take, args=(b,)) for b in (first, second)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    for serial, factors in ((boards[0], (25, 166)), (boards[1], (4, 400))):
        assert len(taken[serial]) == 10
        for frame in taken[serial]:
            meta = frame.metadata
            assert meta["boardSerial"] == serial and (meta["rangeFactor"], meta["int0Time"]) == factors
            assert np.array_equal(frame.current, currents_of(frame.raw, *factors))


def test_an_unplugged_board_raises_board_lost(board):
    frames = board.frames(None)
    next(frames)
    board.simulator.unplug()
    with pytest.raises(quorin.BoardLost, match="^Lost connection to the board$"):
        for _ in range(100):
            next(frames)
    with pytest.raises(quorin.BoardLost):
        board.set_range("10nA")
