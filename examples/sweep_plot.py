#!/usr/bin/env python3
"""Sweeps the TFT bias of a Quorin board and plots the panel's mean current against it to a PNG.

    PYTHONPATH=build/python python3 examples/sweep_plot.py bias.png                  # the simulated board
    PYTHONPATH=build/python python3 examples/sweep_plot.py bias.png --serial QS2024A001 --h5 bias.h5
"""
import argparse

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt

import quorin


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("png", help="the plot to write")
    parser.add_argument("--serial", help="a real board; the simulated board under full light without it")
    parser.add_argument("--h5", help="also keep every frame and the sweep in this HDF5 file")
    args = parser.parse_args()

    if args.serial:
        board = quorin.open(args.serial)
    else:
        board = quorin.open(simulated=True, scene="light")
    with board:
        sweep = board.sweep("TFT_Vbias", start=-10, stop=0, step=2, frames_per_step=3, out=args.h5)
        serial, current_range = board.serial, board.range

    response = sweep["mean"].mean(axis=(1, 2))  # the picture's mean current at each voltage, nA
    spread = sweep["std"].mean(axis=(1, 2))  # the pixels' mean temporal deviation, nA
    figure, axes = plt.subplots(figsize=(6, 4))
    axes.errorbar(sweep["voltage"], response, yerr=spread, marker="o", capsize=3)
    axes.set_xlabel("TFT_Vbias (V)")
    axes.set_ylabel("mean current (nA)")
    axes.set_title(f"{serial} at {current_range}")
    axes.grid(True, alpha=0.3)
    figure.tight_layout()
    figure.savefig(args.png, dpi=100)


if __name__ == "__main__":
    main()
