#!/usr/bin/env python3
"""Frames through the quorin module's frames() beside BM_CaptureSim in the same run, and the cost of
handing one frame over to Python.

    PYTHONPATH=build/python python3 bench/python_frames.py [--bench build/bench/quorin_bench] [--runs 5]

Each run captures the simulated board at unlimited pace for two seconds twice: once in quorin_bench's
BM_CaptureSim (the loop alone), once through board.frames() with Python taking every frame (fps and
ratio = frames()/BM_CaptureSim). Then: the cost of one hand-over, a next() on a frame already waiting
in the iterator's queue (the Frame made, its raw array viewed); and grab()'s latency, from the arrival
of the frame's last block to grab() returning in Python. Medians over the runs.
"""
import argparse
import json
import pathlib
import statistics
import subprocess
import time

import quorin

SECONDS = 2.0


def capture_sim_fps(bench):
    out = subprocess.run([bench, "--benchmark_filter=^BM_CaptureSim/", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)["benchmarks"][0]["fps"]


def frames_fps(board):
    frames = board.frames(None)
    next(frames)  # the capture has started: start-up is not counted, as in BM_CaptureSim
    count, start = 0, time.monotonic()
    while time.monotonic() - start < SECONDS:
        next(frames)
        count += 1
    elapsed = time.monotonic() - start
    frames.close()
    return count / elapsed, frames.skipped


def hand_over_seconds(board, samples=40):
    """next() on frames already queued: the hand-over alone, without a wait for the board."""
    costs = []
    with board.frames(None, queue=64) as frames:
        while len(costs) < samples:
            time.sleep(0.6)  # about 18 frames queue up meanwhile
            for _ in range(10):
                start = time.perf_counter()
                frame = next(frames)
                frame.raw
                costs.append(time.perf_counter() - start)
    return statistics.median(costs)


def grab_latency_seconds(board, samples=20):
    latencies = []
    for _ in range(samples):
        frame = board.grab()
        latencies.append(time.time() - frame.time)
    return statistics.median(latencies)


def main():
    root = pathlib.Path(__file__).resolve().parents[1]
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", default=str(root / "build/bench/quorin_bench"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    sim, through, skipped, hand_over, latency = [], [], [], [], []
    for _ in range(args.runs):
        sim.append(capture_sim_fps(args.bench))
        with quorin.open(simulated=True) as board:
            board.simulator.set_unlimited_pace()
            fps, missed = frames_fps(board)
            through.append(fps)
            skipped.append(missed)
            hand_over.append(hand_over_seconds(board))
            latency.append(grab_latency_seconds(board))
    median = statistics.median
    print(f"BM_CaptureSim      {median(sim):7.2f} frames/s   (runs: {', '.join(f'{v:.2f}' for v in sim)})")
    print(f"frames()           {median(through):7.2f} frames/s   (runs: {', '.join(f'{v:.2f}' for v in through)};"
          f" skipped {sum(skipped)})")
    print(f"ratio              {median(through) / median(sim):7.3f}")
    print(f"hand-over (next)   {median(hand_over) * 1e3:7.3f} ms")
    print(f"grab() latency     {median(latency) * 1e3:7.3f} ms   (last block's arrival to grab() returning)")


if __name__ == "__main__":
    main()
