#!/usr/bin/python3
"""Reads the recording files with libraries no one here wrote (h5py, tifffile) and prints what it
found as JSON for the recording file tests.

Frames written by the tests hold the pattern sample(sequence, pixel) below; each frame read back is
checked against it, and every current against the conversion of its raw code worked out here
independently: x = (v - 4096) * 2**-20 for v above 4095, else 0; x * rangeFactor / int0Time * 1000,
rounded to float32.

    read_recording.py hdf5 FILE [--swmr]
    read_recording.py tiff CURRENT_TIFF RAW_TIFF SEQUENCE RANGE_FACTOR INT0_TIME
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


def read_hdf5(path, swmr):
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
        result["rawFollowsPattern"] = all(
            np.array_equal(raw[i].reshape(-1), pattern(s)) for i, s in enumerate(sequence))
        result["currentFromRaw"] = bool(np.array_equal(
            current, currents(raw, f.attrs["rangeFactor"], f.attrs["int0Time"]))) and current.shape == raw.shape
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
    result["rawFollowsPattern"] = bool(np.array_equal(raw.reshape(-1), pattern(sequence)))
    result["currentFromRaw"] = bool(np.array_equal(images["current"], currents(raw, range_factor, int0_time)))
    return result


def main(argv):
    if argv[1] == "hdf5":
        result = read_hdf5(argv[2], "--swmr" in argv[3:])
    else:
        result = read_tiff(argv[2], argv[3], int(argv[4]), int(argv[5]), int(argv[6]))
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main(sys.argv)
