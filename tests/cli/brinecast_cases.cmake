# SPDX-License-Identifier: MIT
# Command-line cases of brinecast: options, the archive container and its
# fatal paths. Each compares the whole standard output, standard error and
# exit status.

# Options.
golden(usage PROG brinecast INPUT none ARGS -h)
golden(usage_after_unknown_format PROG brinecast INPUT none OUT usage.out ARGS -f nonsense -h -c)
golden(usage_stops_option_parsing PROG brinecast INPUT none OUT usage.out ARGS -q -h -x)
golden(opt_c_then_f_gpx PROG brinecast INPUT empty_archive EXT gpx ARGS -q -c -f gpx)
golden(opt_f_gpx_then_c PROG brinecast INPUT empty_archive EXT csv ARGS -q -f gpx -c)
golden(opt_f_unknown_overrides PROG brinecast INPUT empty_archive OUT bad_flob_magic.osm
       ERR usage_after_unknown_format.err ARGS -q -f gpx -f nonsense)
golden(opt_f_upper_case PROG brinecast INPUT empty_archive OUT opt_c_then_f_gpx.gpx ARGS -q -f GPX)
golden(opt_unknown_option PROG brinecast INPUT empty_archive OUT opt_f_gpx_then_c.csv ARGS -q -x -c)
golden(opt_f_without_argument PROG brinecast INPUT empty_archive OUT bad_flob_magic.osm ARGS -q -f)
golden(quiet_keeps_fatal_messages PROG brinecast INPUT empty STATUS 1 ARGS -q -f bogus)
# -q where the null device cannot be opened: a warning, and the log is kept.
golden(quiet_without_null_device PROG brinecast INPUT sample OUT sample~csv.csv PRELOAD no_null_device ARGS -q -c)

# The container.
golden(container PROG brinecast INPUT container EXT csv ARGS -c)
golden(cut_at_block PROG brinecast INPUT cut_at_block EXT csv ARGS -c)
golden(cut_in_data PROG brinecast INPUT cut_in_data EXT csv ARGS -c)
golden(flobs_zero PROG brinecast INPUT flobs_zero EXT csv ARGS -c)
golden(bad_flob_magic PROG brinecast INPUT bad_flob_magic EXT osm)

# Fatal paths.
golden(empty_input PROG brinecast INPUT empty STATUS 1)
golden(pipe_input PROG brinecast INPUT pipe PIPE sample STATUS 1 ARGS -c)
golden(bad_magic PROG brinecast INPUT bad_magic STATUS 1)
golden(flobs_missing PROG brinecast INPUT flobs_missing STATUS 1 ARGS -c)
golden(flob_cut_inside PROG brinecast INPUT flob_cut_inside STATUS 1 ARGS -q)

# Legs between identical positions, at a latitude where their cosine sum
# rounds below 1: length 0, in the legs and the sums.
golden(anchored~csv PROG brinecast INPUT anchored EXT csv ARGS -q -f csv)

# Documents, compared whole. Their names say source~format; the real
# clients read the same files (tests/clients).
foreach(src sample edges damaged ids escape limits)
  foreach(format ${BRINE_FORMATS_brinecast})
    golden(${src}~${format} PROG brinecast INPUT ${src} EXT ${format} ARGS -q -f ${format})
  endforeach()
endforeach()
# Depths whose memoised texts share a key: each keeps its own.
foreach(format osm gpx)
  golden(memo_keys~${format} PROG brinecast INPUT memo_keys EXT ${format} ARGS -q -f ${format})
endforeach()
# The log of a damaged card names every record that was cut or skipped.
golden(damaged_log PROG brinecast INPUT damaged OUT damaged~csv.csv ARGS -c)
golden(sample_log PROG brinecast INPUT sample OUT sample~osm.osm)
# A route whose GUIDs end where its block ends is whole up to them: the log
# says that its hdr2 is missing, not that its GUIDs were cut.
golden(limits_log PROG brinecast INPUT limits OUT limits~csv.csv ARGS -c)
