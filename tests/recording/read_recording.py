#!/usr/bin/python3
"""Reads the recording files with libraries no one here wrote (h5py, tifffile) and prints what it
found as JSON for the recording file tests.

Frames written by the tests hold the pattern sample(sequence, pixel) below; each frame read back is
checked against it, and every current against the conversion of its raw code worked out here
independently: x = (v - 4096) * 2**-20 for v above 4095, else 0; x * rangeFactor / int0Time * 1000,
rounded to float32.

Recordings from the board hold no pattern: they are checked against the CSV raw-sample file of the
same recording (value for value, frame by frame), and snapshots report the sum of their raw codes.

    read_recording.py hdf5 FILE [--swmr]
    read_recording.py hdf5-csv FILE [RAW_SAMPLE_CSV]
    read_recording.py tiff CURRENT_TIFF RAW_TIFF SEQUENCE RANGE_FACTOR INT0_TIME
    read_recording.py tiff CURRENT_TIFF RAW_TIFF - RANGE_FACTOR INT0_TIME
    read_recording.py sweep FILE
    read_recording.py nexus FILE [--swmr]

A sweep's /sweep/mean and /sweep/std are checked against numpy's mean and std of each step's frames.

`nexus` reports what the NeXus viewers find, through Debian's silx: the default plot that the root's
@default leads to (None when there is no valid one), whether its datasets are the file's own, and the
entry around it.
"""
import json
import os
import sys

import numpy as np

PIXELS = 256 * 256


def pattern(sequence):
    pixels = np.arange(PIXELS, dtype=np.uint64)
    return ((np.uint64(sequence) * np.uint64(7919) + pixels * np.uint64(131)) % np.uint64(1 << 20)).astype(np.uint32)


def currents(raw, range_factor, int0_time):
    v = raw.astype(np.int64)
    x = np.where(v > 4095, (v - 4096).astype(np.float64) * 9.5367431640625e-7, 0.0)
    return (x * float(range_factor) / float(int0_time) * 1000).astype(np.float32)


def plain(value):
    if isinstance(value, bytes):
        return value.decode()
    if isinstance(value, np.ndarray):
        return value.tolist()
    if isinstance(value, np.generic):
        return value.item()
    return value


def attribute_types(attrs):
    """Numbers by their numpy type string ("<u8"); strings as "utf-8, variable" and the like."""
    import h5py

    types = {}
    for name in attrs:
        dtype = attrs.get_id(name).dtype
        string = h5py.check_string_dtype(dtype)
        types[name] = (f"{string.encoding}, {'variable' if string.length is None else string.length}"
                       if string else dtype.str)
    return types


def describe(dataset):
    return {
        "dtype": dataset.dtype.str,
        "shape": list(dataset.shape),
        "maxshape": list(dataset.maxshape),
        "chunks": list(dataset.chunks) if dataset.chunks else None,
        "attrs": {k: plain(v) for k, v in dataset.attrs.items()},
        "attrTypes": attribute_types(dataset.attrs),
    }


def read_csv_frames(path):
    """The frames of a raw-sample file: per frame 256 lines of 256 comma-terminated values, a trailer
    line with the frame's index and two empty lines."""
    frames = []
    with open(path) as f:
        lines = f.read().split("\n")
    line = 0
    while line + 256 < len(lines):
        rows = [[int(v) for v in lines[line + r].split(",")[:-1]] for r in range(256)]
        frames.append(np.array(rows, dtype=np.uint32))
        if lines[line + 256] != str(len(frames) - 1):
            raise ValueError(f"frame {len(frames) - 1}: trailer {lines[line + 256]!r}")
        line += 259
    return np.array(frames, dtype=np.uint32).reshape(len(frames), 256, 256)


def read_hdf5(path, swmr, compare_with=None):
    import h5py

    with h5py.File(path, "r", libver="latest", swmr=swmr) as f:
        frames = f["frames"]
        result = {
            "attrs": {k: plain(v) for k, v in f.attrs.items()},
            "attrTypes": attribute_types(f.attrs),
            "datasets": {name: describe(frames[name]) for name in frames},
            "rootObjects": sorted(f.keys()),
            "fileBytes": os.path.getsize(path),
        }
        if "defectMask" in f:
            result["datasets"]["defectMask"] = describe(f["defectMask"])
            result["defectMaskSum"] = int(f["defectMask"][()].astype(np.int64).sum())
        sequence = frames["sequence"][()]
        raw = frames["raw"][()]
        current = frames["current"][()]
        result["sequence"] = sequence.tolist()
        result["time"] = frames["time"][()].tolist()
        if compare_with is None:
            result["rawFollowsPattern"] = all(
                np.array_equal(raw[i].reshape(-1), pattern(s)) for i, s in enumerate(sequence))
        elif compare_with:
            result["rawEqualsCsv"] = bool(np.array_equal(raw, read_csv_frames(compare_with)))
        result["currentFromRaw"] = bool(np.array_equal(
            current, currents(raw, f.attrs["rangeFactor"], f.attrs["int0Time"]))) and current.shape == raw.shape
        result["currentMean"] = float(current.astype(np.float64).mean()) if current.size else 0.0
    return result


def read_tiff(current_path, raw_path, sequence, range_factor, int0_time):
    import tifffile

    result = {}
    images = {}
    for name, path in (("current", current_path), ("raw", raw_path)):
        with tifffile.TiffFile(path) as tif:
            page = tif.pages[0]
            images[name] = page.asarray()
            result[name] = {"dtype": images[name].dtype.str, "shape": list(images[name].shape),
                            "pages": len(tif.pages), "description": page.description}
    raw = images["raw"]
    if sequence == "-":
        result["rawSum"] = int(raw.astype(np.int64).sum())
    else:
        result["rawFollowsPattern"] = bool(np.array_equal(raw.reshape(-1), pattern(int(sequence))))
    result["currentFromRaw"] = bool(np.array_equal(images["current"], currents(raw, range_factor, int0_time)))
    return result


def read_sweep(path):
    import h5py

    with h5py.File(path, "r") as f:
        sweep = f["sweep"]
        k = int(sweep.attrs["framesPerStep"])
        voltage = sweep["voltage"][()]
        mean = sweep["mean"][()]
        std = sweep["std"][()]
        current = f["frames/current"][()].astype(np.float64)
        steps = [current[s * k:(s + 1) * k] for s in range(len(voltage))]
        return {
            "channel": plain(sweep.attrs["channel"]),
            "dacAttributes": sorted(name for name in f.attrs if name.startswith("dac_")),
            "framesPerStep": k,
            "frameCount": int(f.attrs["frameCount"]),
            "voltage": voltage.tolist(),
            "units": [plain(sweep[name].attrs["units"]) for name in ("voltage", "mean", "std")],
            "shapes": [list(sweep[name].shape) for name in ("mean", "std")],
            "pictureMean": [float(m.mean()) for m in mean],
            "statisticsOfFrames": all(
                np.allclose(mean[s], frames.mean(axis=0), rtol=1e-5, atol=1e-6)
                and np.allclose(std[s], frames.std(axis=0), rtol=1e-3, atol=1e-4)
                for s, frames in enumerate(steps)),
        }


def read_nexus(path, swmr):
    import h5py
    from silx.io import nxdata

    def text(value):
        return value.decode() if isinstance(value, bytes) else value

    with h5py.File(path, "r", libver="latest", swmr=swmr) as f:
        result = {"rootDefault": plain(f.attrs.get("default"))}
        plot = nxdata.get_default(f)
        if plot is not None:
            result["plot"] = {
                "path": plot.group.name,
                "signal": plot.signal_dataset_name,
                "shape": list(plot.signal.shape),
                "units": plain(plot.signal.attrs.get("units")),
                "interpretation": plot.interpretation,
                "axes": plot.axes_dataset_names,
                "axisValues": [None if a is None else a[()].tolist() for a in plot.axes],
                # Hard links: the plot's datasets are the file's own, not copies.
                "signalIs": next((name for name in ("frames/current", "sweep/mean")
                                  if name in f and f[name].id == plot.signal.id), None),
                "rawIsFrames": "raw" in plot.group and plot.group["raw"].id == f["frames/raw"].id,
            }
        entry = f["entry"]
        result["entry"] = {name: text(entry[name][()]) for name in ("title", "start_time", "end_time")
                           if name in entry}
        result["classes"] = {}
        f.visititems(lambda name, obj: result["classes"].__setitem__(name, plain(obj.attrs["NX_class"]))
                     if "NX_class" in obj.attrs else None)
        detector = entry["instrument/detector"].attrs
        result["detector"] = {k: plain(v) for k, v in detector.items()}
        result["detectorTypesAsRoot"] = all(
            attribute_types(detector)[k] == attribute_types(f.attrs)[k] for k in detector if k != "NX_class")
        result["frameTime"] = f["frames/time"][()].tolist()
        result["frameTimeStart"] = plain(f["frames/time"].attrs.get("start"))
    return result


def main(argv):
    if argv[1] == "hdf5":
        result = read_hdf5(argv[2], "--swmr" in argv[3:])
    elif argv[1] == "nexus":
        result = read_nexus(argv[2], "--swmr" in argv[3:])
    elif argv[1] == "sweep":
        result = read_sweep(argv[2])
    elif argv[1] == "hdf5-csv":
        result = read_hdf5(argv[2], False, argv[3] if len(argv) > 3 else "")
    else:
        result = read_tiff(argv[2], argv[3], argv[4], int(argv[5]), int(argv[6]))
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main(sys.argv)
