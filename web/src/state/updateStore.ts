import { create } from "zustand";
import type { UpdateManifest } from "../api/host";

// What the update service knows: the last check's finding and a running download.

export interface UpdateState {
  availableUpdate: boolean;
  manifest: UpdateManifest | null;
  checked: boolean;
  updating: boolean;
  progress: number | null;
  setAvailableUpdate: (v: boolean) => void;
  setManifest: (v: UpdateManifest | null) => void;
  setChecked: (v: boolean) => void;
  setUpdating: (v: boolean) => void;
  setProgress: (v: number | null) => void;
  resetDownload: () => void;
}

export const INITIAL_UPDATE_STATE = {
  availableUpdate: false,
  manifest: null,
  checked: false,
  updating: false,
  progress: null,
};

export const useUpdateStore = create<UpdateState>((set) => ({
  ...INITIAL_UPDATE_STATE,
  setAvailableUpdate: (availableUpdate) => set({ availableUpdate }),
  setManifest: (manifest) => set({ manifest }),
  setChecked: (checked) => set({ checked }),
  setUpdating: (updating) => set({ updating }),
  setProgress: (progress) => set({ progress }),
  resetDownload: () => set({ updating: false, progress: null }),
}));
